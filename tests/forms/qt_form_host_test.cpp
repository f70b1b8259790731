// The form host as the run time of a form: controls placed by twips, the control's site, the
// saved set read at creation, and errors that reach the run time.
#include "tessaview/forms/form_host.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/qt/control_site.hpp"
#include "tessaview/qt/directory_list_box.hpp"
#include "tessaview/qt/list_view_widget.hpp"
#include "tessaview/qt/run_time_error_report.hpp"
#include "tests/support/error_number.hpp"

namespace tessaview {
namespace {

// A form whose measures are whole pixels at 96 dots per inch (15 twips a pixel).
FormFile formWith(std::vector<FormControl> controls) {
  // The client area is a whole number of pixels at 96 dots per inch, so the geometry checks below
  // need no rounding allowance.
  FormFile form;
  form.setName(u"FormA");
  form.setCaption(u"フォーム A");
  form.setClientArea({300, 450, 6000, 4500});  // 20, 30, 400 x 300 pixels
  for (FormControl& control : controls) form.addControl(std::move(control));
  return form;
}

// The fixed name Tessaview1 is the one the tests look up afterwards; a form needing several such
// controls uses tessaviewNamed instead.
FormControl tessaviewAt(TwipsRect bounds, PropertyBag savedSet = {}) {
  return {u"Tessaview1", FormHost::kTessaviewClass, bounds, std::move(savedSet)};
}

// Gives the tests the expected value for the control's path and the site's application path.
std::u16string folderOfThisProgram() {
  char target[4096];
  const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target);
  // readlink writes no terminating zero, so the string is built from the returned length; a
  // failure returns -1, which becomes an empty string here instead of a huge unsigned size.
  std::string path(target, static_cast<std::size_t>(length > 0 ? length : 0));
  return decodeFileName(path.substr(0, path.rfind('/')));
}

TEST(FormHost, PlacesTheFormAndItsControlsByTwipsAndResizingMovesNothing) {
  RunTimeErrorReport errors;
  // At 15 twips a pixel, left 150 gives 10, top 75 gives 5, and 1500 x 3000 gives 100 x 200; the
  // second control's 1800 and 3015 x 2400 give 120 and 201 x 160.
  FormHost host(formWith({{u"Dir1", FormHost::kDirectoryListBoxClass, {150, 75, 1500, 3000}, {}},
                          tessaviewAt({1800, 75, 3015, 2400})}),
                errors);
  EXPECT_EQ(host.windowTitle(), QStringLiteral(u"フォーム A"));
  EXPECT_EQ(host.geometry(), QRect(20, 30, 400, 300));
  host.show();
  // Qt holds back the resize events of a hidden widget until it is shown, so the list's size is
  // checked only once the window is exposed.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

  const QRect dir1(10, 5, 100, 200);
  const QRect tessaview1(120, 5, 201, 160);
  // The control was added as Dir1 and is asked for as dir1: lookup by name ignores case.
  EXPECT_EQ(host.directoryListBox(u"dir1").geometry(), dir1);
  ControlSite& site = host.controlSite(u"Tessaview1");
  EXPECT_EQ(site.geometry(), tessaview1);
  // The first sizing of the surface made the list cover it.
  EXPECT_EQ(site.control().listView().Width(), 201.0f);
  EXPECT_EQ(site.control().listView().Height(), 160.0f);
  EXPECT_EQ(site.listViewWidget().geometry(), QRect(0, 0, 201, 160));

  // The window grows from 400 x 300, and both controls must keep the rectangles computed from
  // their twips, since the form has no layout that stretches them.
  host.resize(700, 500);
  EXPECT_EQ(host.directoryListBox(u"Dir1").geometry(), dir1);
  EXPECT_EQ(site.geometry(), tessaview1);
}

TEST(FormHost, TheControlReadsItsSavedSetAndTheSiteAnswersAsTheRunTime) {
  PropertyBag savedSet;
  // Entry names are given in lower case on purpose: the font must still be found and reach the
  // control as its Font.
  savedSet.setEntry(u"_extentx", int32_t{5318});
  savedSet.setEntry(u"font",
                    std::make_shared<Font>(u"ＭＳ Ｐゴシック", 9.0, int16_t{400}, int16_t{128}));
  RunTimeErrorReport errors;
  FormHost host(formWith({tessaviewAt({0, 0, 3015, 2400}, savedSet)}), errors);
  ControlSite& site = host.controlSite(u"Tessaview1");
  const Tessaview& control = site.control();

  ASSERT_NE(control.Font(), nullptr);
  EXPECT_EQ(control.Font()->Name(), u"ＭＳ Ｐゴシック");
  EXPECT_EQ(control.Font()->Charset(), 128);
  // The saved set holds no path, so the control starts in the folder of the running program, the
  // same answer the site gives through AppPath.
  EXPECT_EQ(control.Path(), folderOfThisProgram());
  EXPECT_EQ(site.AppPath(), folderOfThisProgram());
  EXPECT_EQ(control.Pattern(), u"*.*");
  EXPECT_EQ(control.ListItems()->Count(), 0);  // reading fills no list
  // The whole vector is compared, so an extra notice during creation, a missing one or a change of
  // order fails here.
  EXPECT_EQ(site.propertyChanges(), (std::vector<std::u16string>{u"Font", u"SelectedItem"}));
  EXPECT_TRUE(site.AmbientUserMode());
  ASSERT_NE(site.AmbientFont(), nullptr);
}

TEST(FormHost, TheSurfaceMeasuresInPixelsAndEveryResizeReachesTheControl) {
  RunTimeErrorReport errors;
  FormHost host(formWith({tessaviewAt({0, 0, 3015, 2400})}), errors);
  // On a visible widget, resize delivers its event at once, so the checks can follow the call
  // directly without spinning the event loop.
  host.show();
  ControlSite& site = host.controlSite(u"Tessaview1");
  // A zero height is part of the case: it must reach the list as 0, not be skipped as an empty
  // size.
  site.resize(333, 0);
  EXPECT_EQ(site.ScaleWidth(), 333.0f);
  EXPECT_EQ(site.ScaleHeight(), 0.0f);
  EXPECT_EQ(site.control().listView().Width(), 333.0f);
  EXPECT_EQ(site.control().listView().Height(), 0.0f);
}

TEST(FormHost, AControlItCannotCreateIsReportedAndTheFormGoesOn) {
  RunTimeErrorReport errors;
  // The spy is attached before the host is built because creation errors are reported from within
  // the host's constructor; attached later it would miss them.
  QSignalSpy reports(&errors, &RunTimeErrorReport::reported);
  FormHost host(
      formWith({{u"Odd1", u"No.SuchClass", {0, 0, 150, 150}, {}}, tessaviewAt({0, 0, 3015, 2400})}),
      errors);
  ASSERT_EQ(reports.count(), 1);
  EXPECT_EQ(reports.at(0).at(0).toInt(), error::InvalidPropertyValue);
  // Tessaview1 comes after the refused control in the form, so finding it shows that creation went
  // on past the failure.
  EXPECT_NO_THROW(host.control(u"Tessaview1"));
  try {
    host.control(u"Odd1");
    // Reached only if the lookup returns without throwing, which would otherwise let the test pass
    // unnoticed.
    ADD_FAILURE() << "a control that was not created was found";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), error::ObjectDoesNotSupportMember);
  }
  try {
    // Connecting to an event the control lacks raises the same error number as looking up a
    // control that was not created.
    host.controlSite(u"Tessaview1").connectEvent(u"ColumnClick", [](std::span<const ArgumentRef>) {
    });
    ADD_FAILURE() << "the control has no ColumnClick event";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), error::ObjectDoesNotSupportMember);
  }
}

// A saved entry of the wrong type is named with its control, as the form reader names entries.
TEST(FormHost, AnEntryOfTheWrongTypeIsReportedWithItsControlAndEntry) {
  RunTimeErrorReport errors;
  QSignalSpy reports(&errors, &RunTimeErrorReport::reported);
  PropertyBag savedSet;
  // A text is accepted as a value in the bag; the mismatch arises only when the control reads the
  // entry as its own type.
  savedSet.setEntry(u"Enabled", Variant(u"yes please"));
  FormHost host(formWith({tessaviewAt({0, 0, 3015, 2400}, savedSet)}), errors);
  ASSERT_EQ(reports.count(), 1);
  EXPECT_EQ(reports.at(0).at(0).toInt(), error::TypeMismatch);
  // The second signal argument is the message: the error's text, then the control, the entry and
  // the reason, compared in full.
  EXPECT_EQ(reports.at(0).at(1).toString().toStdString(),
            "Type mismatch: control \"Tessaview1\", entry \"Enabled\": a text does not read as "
            "this entry's type");
}

TEST(FormHost, AnErrorReachingTheRunTimeIsShownAndWrittenAndTheProgramGoesOn) {
  RunTimeErrorReport errors;
  FormHost host(formWith({tessaviewAt({0, 0, 3015, 2400})}), errors);
  // Attached after construction, so the spy counts only the errors raised by the two handlers
  // below.
  QSignalSpy reports(&errors, &RunTimeErrorReport::reported);
  bool ranAfter = false;

  ::testing::internal::CaptureStderr();
  // The callable plays the form's load handler. Its error must end up in the report and not leave
  // start, or the test would stop here.
  host.start([] { throw RuntimeError(error::PathNotFound, "/gone"); });
  // guarded wraps a callable so that a RuntimeError it throws is reported instead of reaching the
  // caller; calling the result must return normally.
  const std::function<void()> handler =
      host.guarded([] { throw RuntimeError(error::SubscriptOutOfRange); });
  handler();
  ranAfter = true;
  const std::string written = ::testing::internal::GetCapturedStderr();

  EXPECT_TRUE(ranAfter);
  EXPECT_TRUE(host.isVisible());  // the load handler failed; the window is shown all the same
  ASSERT_EQ(reports.count(), 2);
  // Plain numbers are used here instead of the named constants, so the values behind PathNotFound
  // and SubscriptOutOfRange are pinned too.
  EXPECT_EQ(reports.at(0).at(0).toInt(), 76);
  EXPECT_EQ(reports.at(1).at(0).toInt(), 9);
  EXPECT_NE(written.find("Run-time error 76: Path not found: /gone"), std::string::npos) << written;
  EXPECT_NE(written.find("Run-time error 9: Subscript out of range"), std::string::npos) << written;
  QMessageBox* box = errors.openMessageBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  // Two errors were reported, 76 and then 9, and the open box shows the later one. It does not
  // block either, since the code after each report has already run.
  EXPECT_EQ(box->text(), QStringLiteral("Run-time error 9\n\nSubscript out of range"));
  box->close();
}

// A form file names its controls, and a message quotes the name: on standard error, which is
// often a terminal, the name cannot steer it.
TEST(FormHost, AnErrorWrittenToStandardErrorIsEscapedForTheTerminal) {
  RunTimeErrorReport errors;
  ::testing::internal::CaptureStderr();
  // The name carries an escape sequence, a bell, U+009B and U+202E, the last two as UTF-8 bytes.
  // The literal is split before 2J because a hex escape takes every hex digit that follows, so
  // \x9b would swallow the 2.
  errors.report(RuntimeError(error::TypeMismatch,
                             "control \"N\x1b]0;title\x07\xc2\x9b"
                             "2J\xe2\x80\xae\""));
  const std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(written.find("Run-time error 13: Type mismatch: control \"N\\x1b]0;title\\x07"
                         "\\u009b2J\\u202e\""),
            std::string::npos)
      << written;
  // Finding the escaped form does not rule out a raw copy elsewhere in the output, so each raw
  // sequence is searched for as well.
  for (const char* raw : {"\x1b", "\x07", "\xc2\x9b", "\xe2\x80\xae"}) {
    EXPECT_EQ(written.find(raw), std::string::npos) << written;
  }
  if (QMessageBox* box = errors.openMessageBox()) box->close();
}

constexpr int32_t kMostTwips = std::numeric_limits<int32_t>::max();
constexpr int32_t kLeastTwips = std::numeric_limits<int32_t>::min();

struct LengthCase {
  const char* what;
  int32_t twips;
  int dotsPerInch;
  std::optional<int> pixels;  // none: 6, Overflow
};

TEST(FormHost, TwipsBecomePixelsToTheNearestOneWhateverTheirSize) {
  const LengthCase cases[] = {
      {"one pixel", 15, 96, 1},
      {"below a half", 7, 96, 0},
      {"a half, away from zero", 6, 120, 1},
      {"a negative half, away from zero", -6, 120, -1},
      {"past 22 million twips", 22'500'000, 96, 1'500'000},
      {"the most twips", kMostTwips, 96, 143'165'576},
      {"the least twips", kLeastTwips, 96, -143'165'577},
      {"the most twips at 1440 dots per inch", kMostTwips, 1440, kMostTwips},
      {"beyond an int at 1441 dots per inch", kMostTwips, 1441, std::nullopt},
      {"below an int at 2880 dots per inch", kLeastTwips, 2880, std::nullopt},
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.pixels) {
      EXPECT_EQ(FormHost::pixelsFromTwips(c.twips, c.dotsPerInch), *c.pixels);
    } else {
      EXPECT_EQ(test::errorNumberOf([&] { FormHost::pixelsFromTwips(c.twips, c.dotsPerInch); }),
                error::Overflow);
    }
  }
  // 143'165'576 x 15 is 2'147'483'640, seven below the largest int; one pixel more gives
  // 2'147'483'655, which no longer fits and must raise Overflow.
  EXPECT_EQ(FormHost::twipsFromPixels(143'165'576, 96), 2'147'483'640);
  EXPECT_EQ(FormHost::twipsFromPixels(-143'165'576, 96), -2'147'483'640);
  EXPECT_EQ(test::errorNumberOf([] { FormHost::twipsFromPixels(143'165'577, 96); }),
            error::Overflow);
}

struct PlacementCase {
  const char* what;
  TwipsRect twips;
  int dotsPerInch;
  std::optional<QRect> pixels;  // none: 6, Overflow
};

// Three limits apply to a rectangle: each measure must fit an int, width and height may not exceed
// QWIDGETSIZE_MAX, and left plus width, or top plus height, must fit an int too. At 1440 dots per
// inch a twip is a pixel, so the largest int as left with a width of 1 fails on the edge alone.
TEST(FormHost, APlacementIsGivenWholeOrRefusedWithOverflow) {
  constexpr int kWidestPixels = QWIDGETSIZE_MAX;
  const PlacementCase cases[] = {
      {"far places", {kMostTwips, kLeastTwips, 15, 30}, 96, QRect(143'165'576, -143'165'577, 1, 2)},
      {"the widest widget", {0, 0, kWidestPixels * 15, 15}, 96, QRect(0, 0, kWidestPixels, 1)},
      {"a pixel wider", {0, 0, (kWidestPixels + 1) * 15, 15}, 96, std::nullopt},
      {"a pixel taller", {0, 0, 15, (kWidestPixels + 1) * 15}, 96, std::nullopt},
      {"the most twips wide", {0, 0, kMostTwips, 15}, 96, std::nullopt},
      {"a left beyond an int", {kMostTwips, 0, 0, 0}, 1441, std::nullopt},
      {"a right edge beyond an int", {kMostTwips, 0, 1, 1}, 1440, std::nullopt},
      {"a bottom edge beyond an int", {0, kMostTwips - 1, 2, 2}, 1440, std::nullopt},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.pixels) {
      EXPECT_EQ(FormHost::pixelsFromTwips(c.twips, c.dotsPerInch), *c.pixels);
    } else {
      EXPECT_EQ(test::errorNumberOf([&] { FormHost::pixelsFromTwips(c.twips, c.dotsPerInch); }),
                error::Overflow);
    }
  }
}

FormControl tessaviewNamed(std::u16string name, TwipsRect bounds, PropertyBag savedSet = {}) {
  return {std::move(name), FormHost::kTessaviewClass, bounds, std::move(savedSet)};
}

// An empty y leaves the height entry out altogether, which is different from storing a zero: the
// control then takes its height from its bounds.
PropertyBag extents(Variant x, Variant y = {}) {
  PropertyBag savedSet;
  savedSet.setEntry(saved_set::kExtentXEntry, std::move(x));
  if (!y.isEmpty()) savedSet.setEntry(saved_set::kExtentYEntry, std::move(y));
  return savedSet;
}

// The first argument of each reported signal is the error number; comparing the whole list checks
// count and order together.
std::vector<int> reportedNumbers(const QSignalSpy& reports) {
  std::vector<int> numbers;
  for (const QList<QVariant>& report : reports) numbers.push_back(report.at(0).toInt());
  return numbers;
}

TEST(FormHost, AControlPlacedBeyondWhatAWidgetTakesIsOverflowAndIsNotCreated) {
  RunTimeErrorReport errors;
  QSignalSpy reports(&errors, &RunTimeErrorReport::reported);
  // Dir1 lies far to the right, at 1'500'000 pixels, but is of ordinary size and is accepted. Wide
  // would be 133'333'333 pixels across, beyond QWIDGETSIZE_MAX; its extent counterpart has
  // harmless bounds and fails on the saved width. A negative extent is also Overflow, while a text
  // that is no number is a type mismatch, 13.
  FormHost host(
      formWith(
          {{u"Dir1", FormHost::kDirectoryListBoxClass, {22'500'000, 75, 1500, 3000}, {}},
           tessaviewNamed(u"Wide", {0, 0, 2'000'000'000, 2400}),
           tessaviewNamed(u"WideByExtent", {0, 0, 3015, 2400}, extents(int32_t{2'000'000'000})),
           tessaviewNamed(u"Negative", {0, 0, 3015, 2400}, extents(int32_t{5318}, int32_t{-1})),
           tessaviewNamed(u"NotANumber", {0, 0, 3015, 2400}, extents(Variant(u"wide"))),
           tessaviewNamed(u"Tessaview1", {1800, 75, 3015, 2400})}),
      errors);
  EXPECT_EQ(reportedNumbers(reports), (std::vector<int>{6, 6, 6, 13}));
  // Nothing of a refused control was made: no widget, no control, no change notice anywhere.
  EXPECT_EQ(host.controlNames(), (std::vector<std::u16string>{u"Dir1", u"Tessaview1"}));
  // Counts the widgets themselves, since a refused control could be missing from the names and
  // still have left a site behind in the window.
  EXPECT_EQ(host.findChildren<ControlSite*>().size(), 1);
  EXPECT_EQ(host.directoryListBox(u"Dir1").geometry(), QRect(1'500'000, 5, 100, 200));
  EXPECT_EQ(host.controlSite(u"Tessaview1").geometry(), QRect(120, 5, 201, 160));
}

TEST(FormHost, AClientAreaBeyondWhatAWindowTakesIsOverflowAndTheWindowKeepsItsPlace) {
  RunTimeErrorReport errors;
  QSignalSpy reports(&errors, &RunTimeErrorReport::reported);
  FormFile form = formWith({tessaviewAt({0, 0, 3015, 2400})});
  // Only the height is out of range, at 133'333'333 pixels, yet the valid left, top and width must
  // not be applied either: the placement is taken whole or not at all. The control is still
  // created.
  form.setClientArea({300, 450, 6000, 2'000'000'000});
  FormHost host(form, errors);
  EXPECT_EQ(reportedNumbers(reports), (std::vector<int>{6}));
  EXPECT_EQ(host.geometry(), QWidget().geometry());  // as a new window has it, left and top too
  EXPECT_EQ(host.controlSite(u"Tessaview1").geometry(), QRect(0, 0, 201, 160));
}

struct ExtentCase {
  const char* what;
  PropertyBag savedSet;
  QSize pixels;
};

// Bounds of 5775 x 4215 twips (385 x 281 pixels) and extents of 3015 x 2400 twips (201 x 160).
TEST(FormHost, ATessaviewTakesItsSizeFromTheExtentsItsSavedSetHolds) {
  // The same extents as in the plain case under differently cased names, which must give the same
  // size.
  PropertyBag upperCase;
  upperCase.setEntry(u"_EXTENTX", int32_t{5318});
  upperCase.setEntry(u"_ExtentY", int32_t{4233});
  // The pairs agree with 2540 extent units to 1440 twips: 5318 x 1440 / 2540 is 3014.9 twips, or
  // 201 pixels. Each direction is decided on its own, so a width alone keeps the 281 pixels of the
  // bounds' height. Stored zeros count as a size and do not fall back to the bounds.
  const ExtentCase cases[] = {
      {"no extents: the bounds", {}, QSize(385, 281)},
      {"extents as the bounds", extents(int32_t{10186}, int32_t{7435}), QSize(385, 281)},
      {"other extents", extents(int32_t{5318}, int32_t{4233}), QSize(201, 160)},
      {"a width alone", extents(int32_t{5318}), QSize(201, 281)},
      {"names in any case", upperCase, QSize(201, 160)},
      {"16-bit integers", extents(int16_t{5318}, int16_t{4233}), QSize(201, 160)},
      {"no size at all", extents(int32_t{0}, int32_t{0}), QSize(0, 0)},
  };
  for (const ExtentCase& c : cases) {
    SCOPED_TRACE(c.what);
    RunTimeErrorReport errors;
    QSignalSpy reports(&errors, &RunTimeErrorReport::reported);
    // Both controls get the same saved set, so the directory list box shows whether extents leak
    // into a class that should ignore them.
    FormHost host(
        formWith({tessaviewAt({1800, 75, 5775, 4215}, c.savedSet),
                  {u"Dir1", FormHost::kDirectoryListBoxClass, {150, 75, 1500, 3000}, c.savedSet}}),
        errors);
    EXPECT_EQ(reports.count(), 0);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ControlSite& site = host.controlSite(u"Tessaview1");
    // Extents change the size only; the left and top still come from the bounds, 1800 and 75
    // twips.
    EXPECT_EQ(site.geometry(), QRect(QPoint(120, 5), c.pixels));
    // The list must follow the size taken from the extents, not the one in the bounds, including
    // the case where both are 0.
    EXPECT_EQ(site.control().listView().Width(), static_cast<float>(c.pixels.width()));
    EXPECT_EQ(site.control().listView().Height(), static_cast<float>(c.pixels.height()));
    // Extents are a Tessaview's: another class keeps its bounds.
    EXPECT_EQ(host.directoryListBox(u"Dir1").geometry(), QRect(10, 5, 100, 200));
  }
}

}  // namespace
}  // namespace tessaview
