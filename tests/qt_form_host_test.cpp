// The form host as the run time of a form: controls placed by twips, the control's site, the
// saved set read at creation, and errors that reach the run time.
#include "tessaview/qt/form_host.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <string>
#include <vector>

#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/qt/control_site.hpp"
#include "tessaview/qt/directory_list_box.hpp"
#include "tessaview/qt/list_view_widget.hpp"
#include "tessaview/qt/run_time_error_report.hpp"

namespace tessaview {
namespace {

// A form whose measures are whole pixels at 96 dots per inch (15 twips a pixel).
FormFile formWith(std::vector<FormControl> controls) {
  FormFile form;
  form.setName(u"FormA");
  form.setCaption(u"フォーム A");
  // All four measures divide by 15 without a remainder, so the pixel checks in these tests can be
  // exact instead of allowing for rounding.
  form.setClientArea({300, 450, 6000, 4500});  // 20, 30, 400 x 300 pixels
  for (FormControl& control : controls) form.addControl(std::move(control));
  return form;
}

// The saved set stays empty unless a test passes one. The name is fixed, which is why every lookup
// below asks for Tessaview1.
FormControl tessaviewAt(TwipsRect bounds, PropertyBag savedSet = {}) {
  return {u"Tessaview1", FormHost::kTessaviewClass, bounds, std::move(savedSet)};
}

// Takes the path of the running executable and cuts it at the last slash, so /a/b/prog gives /a/b.
// readlink writes no terminating zero, so the string is built from the returned length; a failed
// call counts as length 0 and gives an empty text.
std::u16string folderOfThisProgram() {
  char target[4096];
  const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target);
  std::string path(target, static_cast<std::size_t>(length > 0 ? length : 0));
  return decodeFileName(path.substr(0, path.rfind('/')));
}

TEST(FormHost, PlacesTheFormAndItsControlsByTwipsAndResizingMovesNothing) {
  RunTimeErrorReport errors;
  // At 15 twips a pixel, 150, 75, 1500 and 3000 become 10, 5, 100 and 200 for Dir1, and 1800, 75,
  // 3015 and 2400 become 120, 5, 201 and 160 for Tessaview1.
  FormHost host(formWith({{u"Dir1", FormHost::kDirectoryListBoxClass, {150, 75, 1500, 3000}, {}},
                          tessaviewAt({1800, 75, 3015, 2400})}),
                errors);
  EXPECT_EQ(host.windowTitle(), QStringLiteral(u"フォーム A"));
  EXPECT_EQ(host.geometry(), QRect(20, 30, 400, 300));
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

  const QRect dir1(10, 5, 100, 200);
  const QRect tessaview1(120, 5, 201, 160);
  // The form holds this control as Dir1 and it is asked for here as dir1, so the check also covers
  // a lookup that ignores case.
  EXPECT_EQ(host.directoryListBox(u"dir1").geometry(), dir1);
  ControlSite& site = host.controlSite(u"Tessaview1");
  EXPECT_EQ(site.geometry(), tessaview1);
  // The first sizing of the surface made the list cover it.
  EXPECT_EQ(site.control().listView().Width(), 201.0f);
  EXPECT_EQ(site.control().listView().Height(), 160.0f);
  EXPECT_EQ(site.listViewWidget().geometry(), QRect(0, 0, 201, 160));

  // The form grows from 400 x 300, yet both rectangles have to stay as they were: controls keep
  // their place and size and do not stretch with the window.
  host.resize(700, 500);
  EXPECT_EQ(host.directoryListBox(u"Dir1").geometry(), dir1);
  EXPECT_EQ(site.geometry(), tessaview1);
}

TEST(FormHost, TheControlReadsItsSavedSetAndTheSiteAnswersAsTheRunTime) {
  PropertyBag savedSet;
  savedSet.setEntry(u"_extentx", int32_t{5318});
  savedSet.setEntry(u"font",
                    std::make_shared<Font>(u"ＭＳ Ｐゴシック", 9.0, int16_t{400}, int16_t{128}));
  RunTimeErrorReport errors;
  FormHost host(formWith({tessaviewAt({0, 0, 3015, 2400}, savedSet)}), errors);
  ControlSite& site = host.controlSite(u"Tessaview1");
  const Tessaview& control = site.control();

  // A fatal check, because the next two lines go through the pointer.
  ASSERT_NE(control.Font(), nullptr);
  EXPECT_EQ(control.Font()->Name(), u"ＭＳ Ｐゴシック");
  EXPECT_EQ(control.Font()->Charset(), 128);
  // The saved set names no folder, so the path has to come from elsewhere: it equals the program's
  // own folder, the same answer the site gives as AppPath.
  EXPECT_EQ(control.Path(), folderOfThisProgram());
  EXPECT_EQ(site.AppPath(), folderOfThisProgram());
  EXPECT_EQ(control.Pattern(), u"*.*");
  EXPECT_EQ(control.ListItems()->Count(), 0);  // reading fills no list
  // Compares the whole list, so an extra notice, a missing one or a changed order during creation
  // fails the test.
  EXPECT_EQ(site.propertyChanges(), (std::vector<std::u16string>{u"Font", u"SelectedItem"}));
  EXPECT_TRUE(site.AmbientUserMode());
  ASSERT_NE(site.AmbientFont(), nullptr);
}

TEST(FormHost, TheSurfaceMeasuresInPixelsAndEveryResizeReachesTheControl) {
  RunTimeErrorReport errors;
  FormHost host(formWith({tessaviewAt({0, 0, 3015, 2400})}), errors);
  host.show();
  ControlSite& site = host.controlSite(u"Tessaview1");
  // A height of zero has to pass through as it is: both the site's scale and the list are expected
  // to report 0, with no minimum put in its place.
  site.resize(333, 0);
  EXPECT_EQ(site.ScaleWidth(), 333.0f);
  EXPECT_EQ(site.ScaleHeight(), 0.0f);
  EXPECT_EQ(site.control().listView().Width(), 333.0f);
  EXPECT_EQ(site.control().listView().Height(), 0.0f);
}

TEST(FormHost, AControlItCannotCreateIsReportedAndTheFormGoesOn) {
  RunTimeErrorReport errors;
  // The spy has to exist before the host, since the report is expected from the host's constructor
  // and a later spy would miss it.
  QSignalSpy reports(&errors, &RunTimeErrorReport::reported);
  // The class that cannot be created stands first, so finding Tessaview1 afterwards shows that
  // creation went on past the failure.
  FormHost host(
      formWith({{u"Odd1", u"No.SuchClass", {0, 0, 150, 150}, {}}, tessaviewAt({0, 0, 3015, 2400})}),
      errors);
  ASSERT_EQ(reports.count(), 1);
  EXPECT_EQ(reports.at(0).at(0).toInt(), error::InvalidPropertyValue);
  EXPECT_NO_THROW(host.control(u"Tessaview1"));
  try {
    host.control(u"Odd1");
    ADD_FAILURE() << "a control that was not created was found";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), error::ObjectDoesNotSupportMember);
  }
  try {
    // The control itself exists here, and only the event name is unknown. Connecting has to throw
    // at once; the empty handler is never meant to run.
    host.controlSite(u"Tessaview1").connectEvent(u"ColumnClick", [](std::span<const ArgumentRef>) {
    });
    ADD_FAILURE() << "the control has no ColumnClick event";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), error::ObjectDoesNotSupportMember);
  }
}

TEST(FormHost, AnErrorReachingTheRunTimeIsShownAndWrittenAndTheProgramGoesOn) {
  RunTimeErrorReport errors;
  FormHost host(formWith({tessaviewAt({0, 0, 3015, 2400})}), errors);
  QSignalSpy reports(&errors, &RunTimeErrorReport::reported);
  bool ranAfter = false;

  ::testing::internal::CaptureStderr();
  // Neither error may leave the host: an exception escaping from start or from the guarded handler
  // would end the test before ranAfter is set.
  host.start([] { throw RuntimeError(error::PathNotFound, "/gone"); });
  const std::function<void()> handler =
      host.guarded([] { throw RuntimeError(error::SubscriptOutOfRange); });
  handler();
  ranAfter = true;
  const std::string written = ::testing::internal::GetCapturedStderr();

  EXPECT_TRUE(ranAfter);
  EXPECT_TRUE(host.isVisible());  // the load handler failed; the window is shown all the same
  ASSERT_EQ(reports.count(), 2);
  EXPECT_EQ(reports.at(0).at(0).toInt(), 76);
  EXPECT_EQ(reports.at(1).at(0).toInt(), 9);
  // The detail given with the first error follows its description after a colon; the second error
  // has no detail, so its description stands alone.
  EXPECT_NE(written.find("Run-time error 76: Path not found: /gone"), std::string::npos) << written;
  EXPECT_NE(written.find("Run-time error 9: Subscript out of range"), std::string::npos) << written;
  // Two errors were reported, and the open box is expected to carry the text of the later one.
  QMessageBox* box = errors.openMessageBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->text(), QStringLiteral("Run-time error 9\n\nSubscript out of range"));
  box->close();
}

}  // namespace
}  // namespace tessaview
