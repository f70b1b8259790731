// The control's surface: properties, errors, change notices, persistence, events and sizing,
// through the headless site.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tessaview/automation/form_file.hpp"
#include "tessaview/automation/headless_container.hpp"
#include "tessaview/automation/property_bag.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tests/support/error_number.hpp"
#include "tests/support/temp_folder.hpp"

namespace tessaview {
namespace {

using test::errorNumberOf;
using test::TempFolder;

std::string utf8(std::u16string_view text) { return toDisplayUtf8(text); }

// The comma depends on the text so far being empty, so a leading empty name would leave no trace
// in the result.
std::string joined(const std::vector<std::u16string>& names) {
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : ",") + utf8(name);
  return out;
}

// A control sited in a headless host, with a temporary folder for the tests that list files.
// Siting is what lets the host's own load, save, createNew and resize reach the control; tests
// that build further controls either site them too or call the control's read and write methods
// directly.
class SurfaceTest : public testing::Test {
 protected:
  SurfaceTest() : control_(site_) {
    site_.setAppPath(u"/app/folder");
    site_.site(control_);
  }

  // The rows' texts in list order, joined by a bar. Items are counted from 1, not 0.
  std::string names() const {
    std::string out;
    for (int32_t k = 1; k <= control_.ListItems()->Count(); ++k) {
      out += (k > 1 ? "|" : "") + utf8(control_.ListItems()->Item(k).Text());
    }
    return out;
  }

  TempFolder folder_;
  // Declared before the control, which is constructed with a reference to it; members are
  // destroyed in reverse order, so the host also outlives the control.
  HeadlessContainer site_;
  Tessaview control_;
};

TEST_F(SurfaceTest, DelegatedPropertiesRoundTripThroughTheListViewWithTheirNotice) {
  auto font = Font::create(u"Serif", 12.0, 700, 0);
  control_.setBackColor(0x00FF00);
  // The value does not fit a positive int32_t; the cast keeps its bits and makes it negative, and
  // the getter has to return the same bits.
  control_.setForeColor(static_cast<int32_t>(0x80000012u));
  control_.setEnabled(false);
  control_.setFont(font);
  control_.setBorderStyle(0);
  control_.setMultiSelect(true);
  control_.setSelected(true);
  // One notice for each assignment, in the order of the calls. The checks below read some values
  // from the control and others from its list view, as both have to show the same state.
  EXPECT_EQ(joined(site_.propertyChanges()),
            "BackColor,ForeColor,Enabled,Font,BorderStyle,MultiSelect,Selected");
  EXPECT_EQ(control_.listView().BackColor(), 0x00FF00);
  EXPECT_EQ(control_.ForeColor(), static_cast<int32_t>(0x80000012u));
  EXPECT_FALSE(control_.listView().Enabled());
  EXPECT_EQ(control_.Font(), font);  // the very object, not a copy
  EXPECT_EQ(control_.listView().Font(), font);
  EXPECT_EQ(control_.BorderStyle(), 0);
  EXPECT_TRUE(control_.listView().MultiSelect());
  EXPECT_TRUE(control_.Selected());
  EXPECT_EQ(control_.ColumnHeaders(), control_.listView().ColumnHeaders());
  EXPECT_EQ(control_.ListItems(), control_.listView().ListItems());
}

TEST_F(SurfaceTest, SelectedItemIsNoneUntilARowIsSelected) {
  folder_.addFile("a.txt");
  control_.setPattern(u"*.*");
  control_.setPath(decodeFileName(folder_.path()));
  EXPECT_TRUE(control_.SelectedItem().isNone());
  const ListItem row = control_.ListItems()->Item(1);
  // The Pattern and Path assignments above have already sent notices; without this they would
  // appear in the list compared below.
  site_.clearPropertyChanges();
  control_.setSelectedItem(row);
  EXPECT_EQ(control_.SelectedItem(), row);
  EXPECT_EQ(joined(site_.propertyChanges()), "SelectedItem");
}

TEST_F(SurfaceTest, EveryPathOrPatternAssignmentRebuildsAndNotifies) {
  folder_.addFile("a.txt");
  control_.setPattern(u"*.txt");  // lists the old Path ("" is the current folder)
  control_.setPath(decodeFileName(folder_.path()));
  EXPECT_EQ(names(), "a.txt");
  folder_.addFile("b.txt");
  control_.setPath(decodeFileName(folder_.path()));  // the same value rebuilds too
  // Rows come greatest name first, so the file added later stands at the top here.
  EXPECT_EQ(names(), "b.txt|a.txt");
  EXPECT_EQ(joined(site_.propertyChanges()), "Pattern,Path,Path");
  EXPECT_EQ(utf8(control_.Path()), folder_.path());
}

// setPath stores the text, then lists, and notifies last. When the listing fails, the caller
// therefore finds the new Path in place although no notice was sent.
TEST_F(SurfaceTest, FailingRebuildKeepsTheTextAndSendsNoNotice) {
  const std::u16string missing = decodeFileName(folder_.pathOf("missing"));
  EXPECT_EQ(errorNumberOf([&] { control_.setPath(missing); }), error::PathNotFound);
  EXPECT_EQ(control_.Path(), missing);
  EXPECT_TRUE(site_.propertyChanges().empty());
}

TEST_F(SurfaceTest, FileNameAndItemAssignmentsFailByMode) {
  struct Case {
    bool userMode;
    int fileNameError;
    int itemError;
  };
  // 382 stands in both rows but for different properties: with user mode off it is the error for
  // FileName, with user mode on the one for Item.
  const Case cases[] = {{false, 382, 383}, {true, 393, 382}};
  for (const Case& c : cases) {
    site_.setUserMode(c.userMode);
    EXPECT_EQ(errorNumberOf([&] { control_.setFileName(u"x"); }), c.fileNameError);
    // The argument is a real list, so it is the assignment itself that is refused, not a missing
    // value.
    EXPECT_EQ(errorNumberOf([&] { control_.setItem(control_.ListItems()); }), c.itemError);
    EXPECT_EQ(control_.FileName(), u"");
    EXPECT_EQ(control_.Item(), nullptr);
  }
  EXPECT_TRUE(site_.propertyChanges().empty());
}

TEST_F(SurfaceTest, RejectedNoticeRaisesAfterTheValueIsApplied) {
  site_.rejectNotices();
  // The value is applied before the host is told, and the host's refusal does not undo it. A
  // caller that catches this error must not assume the old color is back.
  EXPECT_EQ(errorNumberOf([&] { control_.setBackColor(0x123456); }), error::InvalidProcedureCall);
  EXPECT_EQ(control_.BackColor(), 0x123456);
}

TEST_F(SurfaceTest, EmptyBagGivesEveryDefaultInItsType) {
  PropertyBag bag;
  site_.load(bag);
  EXPECT_EQ(control_.BackColor(), static_cast<int32_t>(0x80000005u));
  EXPECT_EQ(control_.ForeColor(), static_cast<int32_t>(0x80000008u));
  EXPECT_TRUE(control_.Enabled());
  ASSERT_NE(control_.Font(), nullptr);
  // Compared by content, not by pointer: the control's font equals the host's but is an object of
  // its own, as the FontOwnership test checks.
  EXPECT_TRUE(control_.Font()->sameAs(*site_.AmbientFont()));
  EXPECT_EQ(control_.BorderStyle(), 1);
  EXPECT_FALSE(control_.MultiSelect());
  EXPECT_EQ(control_.FileName(), u"");
  EXPECT_EQ(control_.Pattern(), u"*.*");
  // The default Path is the application folder that the fixture gave the host.
  EXPECT_EQ(control_.Path(), u"/app/folder");
  EXPECT_FALSE(control_.Selected());
  EXPECT_EQ(control_.Item(), nullptr);
  EXPECT_TRUE(control_.SelectedItem().isNone());
  // Of all the entries read, these two alone send a notice during loading; the others are filled
  // in silently.
  EXPECT_EQ(joined(site_.propertyChanges()), "Font,SelectedItem");
  // Pattern and Path now have values, yet loading lists nothing: the rows wait for Refresh or for
  // an assignment.
  EXPECT_EQ(control_.ListItems()->Count(), 0);
}

// Nothing as the font, by every way a font can be assigned: refused, the font as it was.
TEST_F(SurfaceTest, NothingAsTheFontIsRefusedWith380AndKeepsTheFont) {
  EXPECT_EQ(errorMessage(error::InvalidPropertyValue), "Invalid property value");
  const struct {
    const char* name;
    std::function<void()> assign;
  } kWays[] = {
      {"direct", [&] { control_.setFont(nullptr); }},
      {"Invoke",
       [&] { control_.Invoke(-512, InvokeKind::Set, std::vector<Variant>{Variant::none()}); }},
      {"saved set",
       [&] {
         // The entry is written in lower case on purpose: names match whatever their case, and the
         // error still spells the name as the control does.
         PropertyBag bag;
         bag.setEntry(u"font", Variant::none());
         site_.load(bag);
       }},
  };
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.name);
    const auto before = control_.Font();
    site_.clearPropertyChanges();
    try {
      way.assign();
      // Reached only when nothing was thrown; without this line a missing error would let the test
      // pass.
      ADD_FAILURE() << "Nothing was taken as the font";
    } catch (const RuntimeError& failure) {
      EXPECT_EQ(failure.number(), error::InvalidPropertyValue);
      // Read from a saved set, the error names the entry.
      EXPECT_STREQ(failure.what(), std::string(way.name) == "saved set"
                                       ? "Invalid property value: entry \"Font\""
                                       : "Invalid property value");
    }
    // A comparison of pointers: the control and its list view must still hold the same object, not
    // an equal one.
    EXPECT_EQ(control_.Font(), before);
    EXPECT_EQ(control_.listView().Font(), before);
    EXPECT_TRUE(site_.propertyChanges().empty());
  }
}

// The usual way to change a font is through the object. With no saved font each control takes a
// font of its own, so a change reaches only that control, and it is saved and read back.
TEST(FontOwnership, AChangeThroughOneControlsFontIsSavedAndReachesNoOther) {
  TempFolder folder;
  const std::u16string fileName = decodeFileName(folder.pathOf("form.json"));
  FormFile form;
  form.setName(u"Form1");
  // Both controls start with an empty property set, so the first read has to fall back to the
  // default font.
  form.addControl({u"Tessaview1", u"Velmont.Tessaview", {0, 0, 1500, 1500}, {}});
  form.addControl({u"Tessaview2", u"Velmont.Tessaview", {0, 1500, 1500, 1500}, {}});
  form.write(fileName);

  auto loadBoth = [&](HeadlessContainer& site, Tessaview& first, Tessaview& second) {
    // Both rounds read the form from the disk, so the second one sees what the first round wrote
    // and not what was left in memory.
    FormFile::read(fileName, form);
    first.UserControl_ReadProperties(form.findControl(u"Tessaview1")->properties);
    second.UserControl_ReadProperties(form.findControl(u"Tessaview2")->properties);
    EXPECT_NE(first.Font(), second.Font());
    EXPECT_NE(first.Font(), site.AmbientFont());
  };
  {
    // The first host and its controls end with this block, so nothing but the file carries the
    // font size over to the second pair.
    HeadlessContainer site;
    Tessaview first(site), second(site);
    loadBoth(site, first, second);
    // Changed through the font object alone, without setFont; the control still has to save the
    // new size.
    first.Font()->setSize(20.0);
    EXPECT_EQ(second.Font()->Size(), 9.0);
    EXPECT_EQ(site.AmbientFont()->Size(), 9.0);
    // Two steps: each control writes into its property set inside the form, and only form.write
    // puts the form on the disk.
    first.UserControl_WriteProperties(form.findControl(u"Tessaview1")->properties);
    second.UserControl_WriteProperties(form.findControl(u"Tessaview2")->properties);
    form.write(fileName);
  }
  HeadlessContainer site;
  Tessaview first(site), second(site);
  loadBoth(site, first, second);
  EXPECT_EQ(first.Font()->Size(), 20.0);
  EXPECT_EQ(second.Font()->Size(), 9.0);
  EXPECT_EQ(site.AmbientFont()->Size(), 9.0);
  // The second font still equals the default, so no entry is stored for it and the control takes
  // the host's font again when it is read back.
  EXPECT_FALSE(form.findControl(u"Tessaview2")->properties.contains(u"Font"));
}

TEST_F(SurfaceTest, SavedPathAndPatternAreRestoredWithoutARebuild) {
  folder_.addFile("a.txt");
  PropertyBag bag;
  bag.setEntry(u"path", Variant(decodeFileName(folder_.path())));
  bag.setEntry(u"PATTERN", Variant(u"*.txt"));
  // The FileName setter fails in either mode, but a saved FileName is accepted: reading does not
  // pass through that refusal.
  bag.setEntry(u"FileName", Variant(u"kept.txt"));
  site_.load(bag);
  EXPECT_EQ(utf8(control_.Path()), folder_.path());
  EXPECT_EQ(control_.Pattern(), u"*.txt");
  EXPECT_EQ(control_.FileName(), u"kept.txt");
  EXPECT_EQ(control_.ListItems()->Count(), 0);
  control_.Refresh();
  EXPECT_EQ(names(), "a.txt");
}

TEST_F(SurfaceTest, WrongTypeStopsReadingAtThatEntry) {
  PropertyBag bag;
  bag.setEntry(u"BackColor", Variant(int32_t{7}));
  bag.setEntry(u"Enabled", Variant(Font::create(u"Serif", 9, 400, 0)));
  bag.setEntry(u"MultiSelect", Variant(true));
  EXPECT_EQ(errorNumberOf([&] { site_.load(bag); }), error::TypeMismatch);
  // A failed read is not rolled back. The caller is left with a control that is partly read.
  EXPECT_EQ(control_.BackColor(), 7);    // before the bad entry: applied
  EXPECT_FALSE(control_.MultiSelect());  // after it: untouched
  // The default pattern is applied only when reading reaches that entry, so after an early stop
  // the field is still empty.
  EXPECT_EQ(control_.Pattern(), u"");    // fields keep their empty start
}

// A saved value of the wrong type names its entry, as the form reader's errors do.
TEST_F(SurfaceTest, AnEntryOfTheWrongTypeIsNamedInTheError) {
  const struct {
    const char16_t* name;
    Variant value;
    int number;
    const char* message;
  } kCases[] = {
      {u"Enabled", Variant(Font::create(u"Serif", 9, 400, 0)), error::TypeMismatch,
       "Type mismatch: entry \"Enabled\": a font does not read as this entry's type"},
      {u"Path", Variant::none(), error::TypeMismatch,
       "Type mismatch: entry \"Path\": none does not read as this entry's type"},
      {u"Selected", Variant(u"maybe"), error::TypeMismatch,
       "Type mismatch: entry \"Selected\": a text does not read as this entry's type"},
      {u"Font", Variant(u"Serif"), error::TypeMismatch,
       "Type mismatch: entry \"Font\": a text does not read as this entry's type"},
      {u"BackColor", Variant(u"red"), error::TypeMismatch,
       "Type mismatch: entry \"BackColor\": a text does not read as this entry's type"},
      {u"Item", Variant(true), error::TypeMismatch,
       "Type mismatch: entry \"Item\": a Boolean does not read as this entry's type"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(utf8(c.name));
    // A new host and control for each case, since a failed read leaves the entries before the bad
    // one applied.
    HeadlessContainer site;
    Tessaview control(site);
    PropertyBag bag;
    bag.setEntry(c.name, c.value);
    try {
      control.UserControl_ReadProperties(bag);
      ADD_FAILURE() << "read";
    } catch (const RuntimeError& failure) {
      EXPECT_EQ(failure.number(), c.number);
      // The whole text is compared: the error's own message, the entry's name, then the type that
      // was found there.
      EXPECT_STREQ(failure.what(), c.message);
    }
  }
}

// A font no face is drawn at is refused with 380, assigned or read, and the font stays as it was.
TEST_F(SurfaceTest, AFontSizeNoFaceIsDrawnAtIsRefusedWith380) {
  site_.createNew();
  const auto font = control_.Font();
  site_.clearPropertyChanges();
  // The values lie just outside the range or are awkward to test for: -0.0 equals 0, and NaN is
  // false in every ordered comparison, so a check that only asks whether a size is too small or
  // too large would let it through.
  for (const double size :
       {0.0, -1.0, -0.0, 1e300, 1638.01, std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(errorNumberOf([&] { font->setSize(size); }), error::InvalidPropertyValue);
    EXPECT_EQ(control_.Font()->Size(), 9.0);
    EXPECT_EQ(control_.listView().Font()->Size(), 9.0);
  }
  // Nor does a font made at such a size become the control's.
  for (const double size : {0.0, 1e300, -9.0}) {
    // The error may come from creating the font or from assigning it; the test accepts either, as
    // long as the control keeps the font it had.
    EXPECT_EQ(errorNumberOf([&] { control_.setFont(Font::create(u"Serif", size, 400, 0)); }),
              error::InvalidPropertyValue);
    EXPECT_EQ(control_.Font(), font);
  }
  EXPECT_TRUE(site_.propertyChanges().empty());
  // The accepted side of the limit: 1638 is taken while 1638.01 was refused above. The 0.5 below
  // shows that a size need not reach 1.
  font->setSize(1638.0);
  EXPECT_EQ(control_.listView().Font()->Size(), 1638.0);
  font->setSize(0.5);
  EXPECT_EQ(control_.listView().Font()->Size(), 0.5);
}

TEST_F(SurfaceTest, WritingAFreshControlLeavesEveryEntryAtItsDefault) {
  site_.createNew();
  PropertyBag bag;
  // An entry the control does not know. Saving must leave it alone, or a form would lose the data
  // that others keep in the same set.
  bag.setEntry(u"_extentx", Variant(int32_t{10186}));
  site_.save(bag);
  EXPECT_EQ(bag.entries().front().first, u"_extentx");  // kept as it was, in its place
  for (const char16_t* name :
       {u"BackColor", u"ForeColor", u"Enabled", u"BorderStyle", u"MultiSelect", u"FileName",
        u"Pattern", u"Path", u"Selected", u"Item", u"SelectedItem"}) {
    // A value equal to its default is left out of the set rather than written.
    EXPECT_FALSE(bag.contains(name)) << utf8(name);
  }
  EXPECT_TRUE(site_.propertyChanges().empty());
}

TEST_F(SurfaceTest, SavedSetRoundTripsThroughABag) {
  site_.createNew();
  control_.setMultiSelect(true);
  control_.setBackColor(0x0000FF);
  control_.setBorderStyle(0);
  PropertyBag bag;
  site_.save(bag);
  // The stored type matters as well as the value, because reading refuses an entry of the wrong
  // type.
  EXPECT_EQ(bag.ReadProperty(u"BorderStyle", Variant()).type(), VariantType::Int32);
  EXPECT_EQ(bag.ReadProperty(u"MultiSelect", Variant()).type(), VariantType::Boolean);

  // A second host and control, so that the values checked below can have come only from the bag.
  HeadlessContainer otherSite;
  Tessaview other(otherSite);
  otherSite.site(other);
  otherSite.load(bag);
  EXPECT_TRUE(other.MultiSelect());
  EXPECT_EQ(other.BackColor(), 0x0000FF);
  EXPECT_EQ(other.BorderStyle(), 0);
}

TEST_F(SurfaceTest, EventsPassTheVeryArgumentReferences) {
  std::vector<std::string> seen;
  // Events connect by name in any case, or by number as with 6 for MouseDown below. Arguments
  // arrive as typed pointers to the caller's variables, so a handler must ask for the exact type,
  // and what it writes is seen by the code that raised the event.
  site_.connect(u"keypress", [&](std::span<const ArgumentRef> arguments) {
    *std::get<int16_t*>(arguments[0]) = 0;
    seen.push_back("KeyPress");
  });
  site_.connect(u"KeyDown", [&](std::span<const ArgumentRef> arguments) {
    *std::get<int16_t*>(arguments[0]) = 40;
  });
  site_.connect(6, [&](std::span<const ArgumentRef> arguments) {
    seen.push_back("MouseDown " + std::to_string(*std::get<int16_t*>(arguments[0])) + " " +
                   std::to_string(*std::get<int16_t*>(arguments[1])) + " " +
                   std::to_string(*std::get<float*>(arguments[2])) + " " +
                   std::to_string(*std::get<float*>(arguments[3])));
  });
  int16_t keyAscii = 'a';
  control_.listView().raiseKeyPress(keyAscii);
  EXPECT_EQ(keyAscii, 0);
  int16_t keyCode = 38, shift = 1;
  control_.listView().raiseKeyDown(keyCode, shift);
  // The handler put 40 in place of 38 in this very variable.
  EXPECT_EQ(keyCode, 40);
  int16_t button = 2, mouseShift = 4;
  float x = 10.25f, y = 0.5f;
  control_.listView().raiseMouseDown(button, mouseShift, x, y);
  int16_t upButton = 1;
  control_.listView().raiseMouseUp(upButton, mouseShift, x, y);  // nothing connected: nothing
  EXPECT_EQ(upButton, 1);
  // std::to_string prints six decimals. 10.25 and 0.5 are exact in binary, so the text is exact
  // too.
  EXPECT_EQ(seen, (std::vector<std::string>{"KeyPress", "MouseDown 2 4 10.250000 0.500000"}));
}

TEST_F(SurfaceTest, ResizeMakesTheListCoverTheSurface) {
  // At 15 twips to the pixel, 4095 / 15 = 273 and 2895 / 15 = 193.
  EXPECT_FLOAT_EQ(control_.listView().Width(), 273.0f);  // 4095 x 2895 twips until sized
  EXPECT_FLOAT_EQ(control_.listView().Height(), 193.0f);
  // Fractions and zero are passed on as they are: the list is neither rounded to whole pixels nor
  // held to a smallest size.
  const std::pair<float, float> sizes[] = {{320.5f, 200.25f}, {0.0f, 0.0f}, {1.0f, 0.0f}};
  for (const auto& [width, height] : sizes) {
    site_.resize(width, height);
    EXPECT_EQ(control_.listView().Width(), width);
    EXPECT_EQ(control_.listView().Height(), height);
    EXPECT_EQ(control_.listView().Left(), 0.0f);
    EXPECT_EQ(control_.listView().Top(), 0.0f);
  }
}

TEST_F(SurfaceTest, LateBoundCallsReachTheSameCode) {
  folder_.addFile("b.TXT");
  const TypeInfo& info = control_.typeInfo();
  control_.Invoke(info.memberId(u"multiselect"), InvokeKind::Let,
                  std::vector<Variant>{Variant(true)});
  control_.let(u"Pattern", Variant(u"*.txt"));
  control_.let(u"Path", Variant(decodeFileName(folder_.path())));
  EXPECT_TRUE(control_.MultiSelect());
  // The pattern is in lower case and the extension in upper case, so this also shows that matching
  // ignores case.
  EXPECT_EQ(names(), "b.TXT");
  EXPECT_EQ(control_.get(u"Path").toText(), control_.Path());
  EXPECT_EQ(control_.get(u"ListItems").toListItems(), control_.ListItems());
  // The extension is what follows the last dot, with its case kept: a.Tar.GZ gives GZ, not Tar.GZ.
  EXPECT_EQ(control_.call(u"GetExtension", std::vector<Variant>{Variant(u"a.Tar.GZ")}).toText(),
            u"GZ");
  EXPECT_EQ(control_.Invoke(-512, InvokeKind::Get, {}).toFont(), control_.Font());
  // Late-bound assignments send the same notices as direct ones, and the reads in between add
  // none.
  EXPECT_EQ(joined(site_.propertyChanges()), "MultiSelect,Pattern,Path");

  EXPECT_EQ(errorNumberOf([&] { control_.Invoke(99, InvokeKind::Get, {}); }),
            error::ObjectDoesNotSupportMember);
  // The member exists but cannot be assigned; the error is the same as for the unknown id 99
  // above.
  EXPECT_EQ(errorNumberOf([&] {
              control_.Invoke(info.memberId(u"ListItems"), InvokeKind::Let,
                              std::vector<Variant>{Variant(true)});
            }),
            error::ObjectDoesNotSupportMember);
  // Refresh takes no argument, so a surplus one is an invalid call and not an unknown member.
  EXPECT_EQ(errorNumberOf([&] { control_.call(u"Refresh", std::vector<Variant>{Variant(true)}); }),
            error::InvalidProcedureCall);
  // 393 is the FileName error with user mode on, the mode this host starts in.
  EXPECT_EQ(errorNumberOf([&] { control_.let(u"FileName", Variant(u"x")); }), 393);
  EXPECT_EQ(errorNumberOf([&] { control_.let(u"BackColor", Variant(control_.ListItems())); }),
            error::TypeMismatch);
}

}  // namespace
}  // namespace tessaview
