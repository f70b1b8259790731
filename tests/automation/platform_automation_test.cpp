// The automation layer: look-ups in a type's tables by name and id, and the control's member and
// event tables exactly as hosts and design environments see them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaview/automation/automation.hpp"
#include "tessaview/automation/headless_container.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tests/support/error_number.hpp"

namespace tessaview {
namespace {

using test::errorNumberOf;

// "G", "L", "S", "M" for the get, let, set and method bits, in that order.
std::string kindsOf(unsigned kinds) {
  // Each bit is tested by itself, so a member of several kinds gets several letters, in this fixed
  // order whatever order the bits were combined in: Get with Let gives "GL", Get with Set gives
  // "GS". No bit set gives "".
  std::string out;
  if (kinds & static_cast<unsigned>(InvokeKind::Get)) out += "G";
  if (kinds & static_cast<unsigned>(InvokeKind::Let)) out += "L";
  if (kinds & static_cast<unsigned>(InvokeKind::Set)) out += "S";
  if (kinds & static_cast<unsigned>(InvokeKind::Method)) out += "M";
  return out;
}

// Flattens an event's parameter list into one text that a table row can hold: "name type" pairs
// joined by a comma with no space after it. KeyDown becomes "KeyCode Integer,Shift Integer", and
// an event without parameters becomes "".
std::string parametersOf(const EventInfo& event) {
  std::string out;
  for (const auto& parameter : event.parameters) {
    // An empty result marks the first parameter, so the comma goes only between pairs and never
    // leads or trails.
    out += (out.empty() ? "" : ",") + toDisplayUtf8(parameter.name) + " " +
           toDisplayUtf8(parameter.type);
  }
  return out;
}

// One row of kMembers: what the type table must hold for one member. A row is matched with the
// table by position, so moving a row breaks the test even when its contents are right.
struct ExpectedMember {
  // Signed, because Font has the negative id -512; the other ids run from 1 to 16 and leave out 4.
  int32_t id;
  std::u16string name;
  // Letters as kindsOf() writes them, in its order G, L, S, M; "LG" would never match a member
  // that has both bits.
  const char* kinds;
  // The type of the property's value or of the method's result; empty for Refresh, which has none.
  std::u16string type;
  // Compared in full; an empty text means that the member must have no description, as with
  // FileName or Path.
  std::u16string description;
};

// The descriptions are given code unit by code unit, half-width katakana included.
const ExpectedMember kMembers[] = {
    {1, u"BackColor", "GL", u"Long",
     u"\uFF75\uFF8C\uFF9E\uFF7C\uFF9E\uFF6A\uFF78\uFF84\u5185\u306E\u6587\u5B57\u3084\uFF78\uFF9E"
     u"\uFF97\uFF8C\uFF68\uFF6F\uFF78\uFF7D\u306E\u8868\u793A\u3067\u4F7F\u7528\u3059\u308B\u80CC"
     u"\u666F\u8272\u3092\u8A2D\u5B9A\u3057\u307E\u3059\u3002\u5024\u306E\u53D6\u5F97\u3082\u53EF"
     u"\u80FD\u3067\u3059\u3002"},
    {2, u"ForeColor", "GL", u"Long",
     u"\uFF75\uFF8C\uFF9E\uFF7C\uFF9E\uFF6A\uFF78\uFF84\u5185\u306E\u6587\u5B57\u3084\uFF78\uFF9E"
     u"\uFF97\uFF8C\uFF68\uFF6F\uFF78\uFF7D\u306E\u8868\u793A\u3067\u4F7F\u7528\u3059\u308B\u80CC"
     u"\u666F\u8272\u3092\u8A2D\u5B9A\u3057\u307E\u3059\u3002\u5024\u306E\u53D6\u5F97\u3082\u53EF"
     u"\u80FD\u3067\u3059\u3002"},
    {3, u"Enabled", "GL", u"Boolean",
     u"\uFF95\uFF70\uFF7B\uFF9E\uFF70\u306E\u64CD\u4F5C\u3067\u767A\u751F\u3057\u305F\uFF72\uFF8D"
     u"\uFF9E\uFF9D\uFF84\u3092\u3001\uFF75\uFF8C\uFF9E\uFF7C\uFF9E\uFF6A\uFF78\uFF84\u306B\u8A8D"
     u"\u8B58\u3055\u305B\u308B\u304B\u3069\u3046\u304B\u3092\u8A2D\u5B9A\u3057\u307E\u3059\u3002"
     u"\u5024\u306E\u53D6\u5F97\u3082\u53EF\u80FD\u3067\u3059\u3002"},
    {-512, u"Font", "GS", u"Font",
     u"Font \uFF75\uFF8C\uFF9E\uFF7C\uFF9E\uFF6A\uFF78\uFF84\u3092\u8FD4\u3057\u307E\u3059\u3002"},
    {5, u"BorderStyle", "GL", u"Long",
     u"\uFF75\uFF8C\uFF9E\uFF7C\uFF9E\uFF6A\uFF78\uFF84\u306E\u5883\u754C\u7DDA\u306E\uFF7D\uFF80"
     u"\uFF72\uFF99\u3092\u8A2D\u5B9A\u3057\u307E\u3059\u3002\u5024\u306E\u53D6\u5F97\u3082\u53EF"
     u"\u80FD\u3067\u3059\u3002"},
    {6, u"Refresh", "M", u"",
     u"\uFF8C\uFF6B\uFF70\uFF91\u307E\u305F\u306F\uFF7A\uFF9D\uFF84\uFF9B\uFF70\uFF99\u3092\u5F37"
     u"\u5236\u7684\u306B\u66F4\u65B0\u3057\u307E\u3059\u3002"},
    {7, u"ColumnHeaders", "G", u"ColumnHeaders",
     u"ColumnHeader "
     u"\uFF75\uFF8C\uFF9E\uFF7C\uFF9E\uFF6A\uFF78\uFF84\u306E\uFF7A\uFF9A\uFF78\uFF7C\uFF6E\uFF9D"
     u"\u3078\u306E\u53C2\u7167\u3092\u8FD4\u3057\u307E\u3059\u3002"},
    {8, u"ListItems", "G", u"ListItems",
     u"\uFF98\uFF7D\uFF84 \uFF8B\uFF9E\uFF6D\uFF70 "
     u"\uFF7A\uFF9D\uFF84\uFF9B\uFF70\uFF99\u5185\u306E ListItem "
     u"\uFF75\uFF8C\uFF9E\uFF7C\uFF9E\uFF6A\uFF78\uFF84\u306E\uFF7A\uFF9A\uFF78\uFF7C\uFF6E\uFF9D"
     u"\u3078\u306E\u53C2\u7167\u3092\u8FD4\u3057\u307E\u3059\u3002"},
    {9, u"MultiSelect", "GL", u"Boolean",
     u"\uFF98\uFF7D\uFF84 \uFF8B\uFF9E\uFF6D\uFF70 "
     u"\uFF7A\uFF9D\uFF84\uFF9B\uFF70\uFF99\u306E\u4E2D\u3067\u9805\u76EE\u3092\u8907\u6570\u9078"
     u"\u629E\u3067\u304D\u308B\u304B\u3069\u3046\u304B\u3001\u304A\u3088\u3073\u8907\u6570\u9078"
     u"\u629E\u306E\u65B9\u6CD5\u3092\u8A2D\u5B9A\u3057\u307E\u3059\u3002\u5024\u306E\u53D6\u5F97"
     u"\u3082\u53EF\u80FD\u3067\u3059\u3002"},
    {10, u"FileName", "GL", u"String", u""},
    {11, u"Pattern", "GL", u"String", u""},
    {12, u"Path", "GL", u"String", u""},
    {13, u"Selected", "GL", u"Boolean", u""},
    {14, u"Item", "GS", u"ListItems", u""},
    {15, u"SelectedItem", "GS", u"ListItem",
     u"\u73FE\u5728\u9078\u629E\u3055\u308C\u3066\u3044\u308B ListItem "
     u"\uFF75\uFF8C\uFF9E\uFF7C\uFF9E\uFF6A\uFF78\uFF84\u307E\u305F\u306F Node "
     u"\uFF75\uFF8C\uFF9E\uFF7C\uFF9E\uFF6A\uFF78\uFF84\u3078\u306E\u53C2\u7167\u3092\u8FD4\u3057"
     u"\u307E\u3059\u3002"},
    {16, u"GetExtension", "M", u"String", u""},
};

// One row of kEvents, the counterpart of ExpectedMember for events: matched by position too, with
// the parameters held as one text.
struct ExpectedEvent {
  int32_t id;
  std::u16string name;
  // Must be exactly what parametersOf() builds, separators included: a space after the comma would
  // fail the comparison.
  const char* parameters;
  std::u16string description;
};

// In the order of the control's event table. The ids run from 1 to 8 without a gap, so the row at
// index i has id i + 1.
const ExpectedEvent kEvents[] = {
    {1, u"Click", "",
     u"\uFF95\uFF70\uFF7B\uFF9E\uFF70\u304C\uFF75\uFF8C\uFF9E\uFF7C\uFF9E\uFF6A\uFF78\uFF84\u4E0A"
     u"\u3067\uFF8F\uFF73\uFF7D "
     u"\uFF8E\uFF9E\uFF80\uFF9D\u3092\uFF78\uFF98\uFF6F\uFF78\u3057\u305F\u3068\u304D\u306B\u767A"
     u"\u751F\u3057\u307E\u3059\u3002"},
    {2, u"DblClick", "",
     u"\uFF95\uFF70\uFF7B\uFF9E\uFF70\u304C\uFF75\uFF8C\uFF9E\uFF7C\uFF9E\uFF6A\uFF78\uFF84\u4E0A"
     u"\u3067\uFF8F\uFF73\uFF7D "
     u"\uFF8E\uFF9E\uFF80\uFF9D\u3092\u62BC\u3057\u3066\u96E2\u3059\u64CD\u4F5C\u3092 2 "
     u"\u56DE\u7D9A\u3051\u3066\u884C\u3063\u305F\u3068\u304D "
     u"(\uFF80\uFF9E\uFF8C\uFF9E\uFF99\uFF78\uFF98\uFF6F\uFF78\u3057\u305F\u3068\u304D) "
     u"\u306B\u767A\u751F\u3057\u307E\u3059\u3002"},
    {3, u"KeyDown", "KeyCode Integer,Shift Integer",
     u"\uFF75\uFF8C\uFF9E\uFF7C\uFF9E\uFF6A\uFF78\uFF84\u306E\uFF8C\uFF6B\uFF70\uFF76\uFF7D\u53D6"
     u"\u5F97\u6642\u306B\u3001\uFF95\uFF70\uFF7B\uFF9E\uFF70\u304C\uFF77\uFF70\u3092\u62BC\u3057"
     u"\u305F\u5834\u5408\u306B\u767A\u751F\u3057\u307E\u3059\u3002"},
    {4, u"KeyPress", "KeyAscii Integer",
     u"ANSI "
     u"\uFF77\uFF70\u3092\u62BC\u3057\u3066\u96E2\u3057\u305F\u3068\u304D\u306B\u767A\u751F\u3057"
     u"\u307E\u3059\u3002"},
    {5, u"KeyUp", "KeyCode Integer,Shift Integer",
     u"\uFF75\uFF8C\uFF9E\uFF7C\uFF9E\uFF6A\uFF78\uFF84\u306E\uFF8C\uFF6B\uFF70\uFF76\uFF7D\u53D6"
     u"\u5F97\u6642\u306B\u3001\uFF95\uFF70\uFF7B\uFF9E\uFF70\u304C\uFF77\uFF70\u3092\u96E2\u3057"
     u"\u305F\u5834\u5408\u306B\u767A\u751F\u3057\u307E\u3059\u3002"},
    {6, u"MouseDown", "Button Integer,Shift Integer,x Single,y Single",
     u"\uFF75\uFF8C\uFF9E\uFF7C\uFF9E\uFF6A\uFF78\uFF84\u306E\uFF8C\uFF6B\uFF70\uFF76\uFF7D\u53D6"
     u"\u5F97\u6642\u3001\u306B\uFF95\uFF70\uFF7B\uFF9E\uFF70\u304C\uFF8F\uFF73\uFF7D "
     u"\uFF8E\uFF9E\uFF80\uFF9D\u3092\u62BC\u3057\u305F\u5834\u5408\u306B\u767A\u751F\u3057\u307E"
     u"\u3059\u3002"},
    {7, u"MouseMove", "Button Integer,Shift Integer,x Single,y Single",
     u"\uFF95\uFF70\uFF7B\uFF9E\uFF70\u304C\uFF8F\uFF73\uFF7D\u3092\u79FB\u52D5\u3057\u305F\u3068"
     u"\u304D\u306B\u767A\u751F\u3057\u307E\u3059\u3002"},
    {8, u"MouseUp", "Button Integer,Shift Integer,x Single,y Single",
     u"\uFF75\uFF8C\uFF9E\uFF7C\uFF9E\uFF6A\uFF78\uFF84\u306E\uFF8C\uFF6B\uFF70\uFF76\uFF7D\u53D6"
     u"\u5F97\u6642\u306B\u3001\uFF95\uFF70\uFF7B\uFF9E\uFF70\u304C\uFF8F\uFF73\uFF7D "
     u"\uFF8E\uFF9E\uFF80\uFF9D\u3092\u96E2\u3057\u305F\u5834\u5408\u306B\u767A\u751F\u3057\u307E"
     u"\u3059\u3002"},
};

// Walks the control's member table and kMembers side by side, so that a member added, dropped,
// moved or altered in any compared field shows up. A deliberate change to the control's table
// needs the same change here.
TEST(AutomationTest, TheControlsMembersInInterfaceOrder) {
  // The table belongs to the class, so it is read without creating a control or a container.
  const TypeInfo& info = Tessaview::classTypeInfo();
  EXPECT_EQ(info.className(), u"Velmont.Tessaview");
  // An assertion that ends the test, not an expectation: the loop below indexes the control's
  // table by the length of kMembers and would read past its end if that table were shorter.
  ASSERT_EQ(info.members().size(), std::size(kMembers));
  for (std::size_t i = 0; i < std::size(kMembers); ++i) {
    const MemberInfo& member = info.members()[i];
    const ExpectedMember& expected = kMembers[i];
    // Adds the member's name to any failure in this pass of the loop; without it the message would
    // not tell which row differed.
    SCOPED_TRACE(toDisplayUtf8(expected.name));
    EXPECT_EQ(member.id, expected.id);
    EXPECT_EQ(member.name, expected.name);
    EXPECT_EQ(kindsOf(member.kinds), expected.kinds);
    EXPECT_EQ(member.type, expected.type);
    EXPECT_EQ(member.description, expected.description);
  }
  // member() takes an id, not a position: id 16 is GetExtension, which stands at index 15 of the
  // 16 rows.
  EXPECT_EQ(info.member(16).parameters, std::vector<std::u16string>{u"FileName"});
  EXPECT_TRUE(info.member(6).parameters.empty());
}

// A design environment shows the value parameter of every let and set, and a method's arguments.
TEST(AutomationTest, EveryAssignmentAndMethodNamesItsParameters) {
  // The whole table is gathered into one text and compared once, so a failure shows every member's
  // parameters together.
  std::string named;
  for (const MemberInfo& member : Tessaview::classTypeInfo().members()) {
    std::string parameters;
    for (const auto& parameter : member.parameters) {
      // Parameters are parted by a space here, since the comma already parts the members.
      parameters += (parameters.empty() ? "" : " ") + toDisplayUtf8(parameter);
    }
    // The parentheses are written even around nothing, so a member without parameters still
    // appears, as "Refresh()" does.
    named += (named.empty() ? "" : ",") + toDisplayUtf8(member.name) + "(" + parameters + ")";
  }
  // Members that can be assigned name one value parameter, "New_" and the member's name; the
  // read-only ColumnHeaders and ListItems name none. GetExtension names its own argument,
  // FileName.
  EXPECT_EQ(named,
            "BackColor(New_BackColor),ForeColor(New_ForeColor),Enabled(New_Enabled),"
            "Font(New_Font),BorderStyle(New_BorderStyle),Refresh(),ColumnHeaders(),ListItems(),"
            "MultiSelect(New_MultiSelect),FileName(New_FileName),Pattern(New_Pattern),"
            "Path(New_Path),Selected(New_Selected),Item(New_Item),"
            "SelectedItem(New_SelectedItem),GetExtension(FileName)");
}

// The same side-by-side walk for the event table, with each event's parameters first turned into
// text by parametersOf().
TEST(AutomationTest, TheControlsEventsInDeclarationOrder) {
  const TypeInfo& info = Tessaview::classTypeInfo();
  // Stops the test on a different count, since the loop relies on both tables having the same
  // length.
  ASSERT_EQ(info.events().size(), std::size(kEvents));
  for (std::size_t i = 0; i < std::size(kEvents); ++i) {
    const EventInfo& event = info.events()[i];
    const ExpectedEvent& expected = kEvents[i];
    SCOPED_TRACE(toDisplayUtf8(expected.name));
    EXPECT_EQ(event.id, expected.id);
    EXPECT_EQ(event.name, expected.name);
    // Covers the number, order, names and types of the parameters in one comparison.
    EXPECT_EQ(parametersOf(event), expected.parameters);
    EXPECT_EQ(event.description, expected.description);
  }
}

// Look-ups run both ways, from name to id and from id to name, for members and events alike.
// Whatever the tables lack must raise an error, not give back a default or a neighbouring entry.
TEST(AutomationTest, LooksUpNamesIgnoringCaseAndRefusesWhatItDoesNotHave) {
  const TypeInfo& info = Tessaview::classTypeInfo();
  EXPECT_EQ(info.memberId(u"font"), -512);
  EXPECT_EQ(info.memberId(u"GETEXTENSION"), 16);
  // The way back from an id gives the name as declared, "Font", not the spelling used in an
  // earlier look-up.
  EXPECT_EQ(info.member(-512).name, u"Font");
  EXPECT_EQ(info.eventId(u"mouseup"), 8);
  EXPECT_EQ(info.event(3).name, u"KeyDown");
  EXPECT_EQ(errorNumberOf([&] { info.memberId(u"Caption"); }), error::ObjectDoesNotSupportMember);
  // The beginning of a name is not enough: "Fon" must not find Font.
  EXPECT_EQ(errorNumberOf([&] { info.memberId(u"Fon"); }), error::ObjectDoesNotSupportMember);
  // Not one of the eight events in kEvents, so its name has no id.
  EXPECT_EQ(errorNumberOf([&] { info.eventId(u"ColumnClick"); }),
            error::ObjectDoesNotSupportMember);
  // Id 4 is the gap in the numbering. The fourth row does exist, so this also shows that an id is
  // not taken for a position.
  EXPECT_EQ(errorNumberOf([&] { info.member(4); }),
            error::ObjectDoesNotSupportMember);  // Font is -512
  // Event ids begin at 1, so 0 names no event and must not fetch the first one.
  EXPECT_EQ(errorNumberOf([&] { info.event(0); }), error::ObjectDoesNotSupportMember);
}

// Assigns, reads and calls through the by-name interface, then checks the outcome through the
// control's own members, which shows that both ways reach the same state.
TEST(AutomationTest, CallsByNameReachTheMembersDirectCalls) {
  // Declared before the control, which is given a reference to it, so that it is destroyed after
  // the control.
  HeadlessContainer site;
  Tessaview control(site);
  site.site(control);
  // A second view of the same object, not a copy: what is assigned through late can be read from
  // control.
  Dispatch& late = control;
  const auto font = Font::create(u"Serif", 12.0, 700, 0);
  // Font takes set and Selected takes let, following their kinds "GS" and "GL" in kMembers. Both
  // names are written in another case than declared, so these calls also depend on the look-up
  // ignoring case.
  late.set(u"FONT", Variant(font));
  late.let(u"selected", Variant(true));
  EXPECT_EQ(control.Font(), font);
  EXPECT_TRUE(control.Selected());
  EXPECT_EQ(late.get(u"Font").toFont(), font);
  // With two dots in the name, only the part after the last one counts, and its case is kept:
  // "a.b.TXT" gives "TXT", not "b.TXT" or "txt".
  EXPECT_EQ(late.call(u"GetExtension", std::vector<Variant>{Variant(u"a.b.TXT")}).toText(), u"TXT");
  // The container has been told of each assignment once, in order and under the declared name,
  // although the calls said "FONT" and "selected". The reads and the method call made before this
  // line must add nothing to the list.
  EXPECT_EQ(site.propertyChanges(), (std::vector<std::u16string>{u"Font", u"Selected"}));
  EXPECT_EQ(errorNumberOf([&] { late.get(u"NoSuchMember"); }), error::ObjectDoesNotSupportMember);
}

}  // namespace
}  // namespace tessaview
