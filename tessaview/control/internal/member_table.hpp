#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

#include "tessaview/automation/automation.hpp"

// The control's members and events, defined once: their ids, names, kinds, types, parameter names
// and descriptions. The type information is built from these tables, dispatch switches on their
// ids, and the control raises its events and names its properties (in change notices and in its
// saved set) by them.

namespace tessaview::members {

// The members in the order of the control's interface.
enum class Member : std::size_t {
  BackColor,
  ForeColor,
  Enabled,
  Font,
  BorderStyle,
  Refresh,
  ColumnHeaders,
  ListItems,
  MultiSelect,
  FileName,
  Pattern,
  Path,
  Selected,
  Item,
  SelectedItem,
  GetExtension,
};

// The outgoing events in declaration order.
enum class Event : std::size_t {
  Click,
  DblClick,
  KeyDown,
  KeyPress,
  KeyUp,
  MouseDown,
  MouseMove,
  MouseUp,
};

struct MemberRow {
  int32_t id;
  std::u16string_view name;
  unsigned kinds;  // InvokeKind bits
  std::u16string_view type;
  std::u16string_view description;  // empty when the member has none
  // For a property that can be assigned, the name of the assigned value ("New_Path"); for a
  // method, its one parameter; empty when there is none.
  std::u16string_view parameter;
};

struct ParameterRow {
  std::u16string_view name;
  std::u16string_view type;
};

struct EventRow {
  int32_t id;
  std::u16string_view name;
  std::span<const ParameterRow> parameters;  // every one passed by reference
  std::u16string_view description;
};

inline constexpr unsigned kGet = static_cast<unsigned>(InvokeKind::Get);
inline constexpr unsigned kLet = static_cast<unsigned>(InvokeKind::Let);
inline constexpr unsigned kSet = static_cast<unsigned>(InvokeKind::Set);
inline constexpr unsigned kMethod = static_cast<unsigned>(InvokeKind::Method);

// The standard identifier of a font property, by which containers recognise the control's font.
inline constexpr int32_t kFontPropertyId = -512;

// ForeColor shows the background-colour text of BackColor; it has no text of its own.
inline constexpr std::u16string_view kColourText =
    u"ｵﾌﾞｼﾞｪｸﾄ内の文字やｸﾞﾗﾌｨｯｸｽの表示で使用する背景色を設定します。値の取得も可能です。";

// In the order of Member. FileName keeps its let and Item its set although both always fail:
// the assignment exists and raises its numbered error.
inline constexpr MemberRow kMembers[] = {
    {1, u"BackColor", kGet | kLet, u"Long", kColourText, u"New_BackColor"},
    {2, u"ForeColor", kGet | kLet, u"Long", kColourText, u"New_ForeColor"},
    {3, u"Enabled", kGet | kLet, u"Boolean",
     u"ﾕｰｻﾞｰの操作で発生したｲﾍﾞﾝﾄを、ｵﾌﾞｼﾞｪｸﾄに認識させるかどうかを設定します。値の取得も可能です"
     u"。",
     u"New_Enabled"},
    {kFontPropertyId, u"Font", kGet | kSet, u"Font", u"Font ｵﾌﾞｼﾞｪｸﾄを返します。", u"New_Font"},
    {5, u"BorderStyle", kGet | kLet, u"Long",
     u"ｵﾌﾞｼﾞｪｸﾄの境界線のｽﾀｲﾙを設定します。値の取得も可能です。", u"New_BorderStyle"},
    {6, u"Refresh", kMethod, u"", u"ﾌｫｰﾑまたはｺﾝﾄﾛｰﾙを強制的に更新します。", u""},
    {7, u"ColumnHeaders", kGet, u"ColumnHeaders",
     u"ColumnHeader ｵﾌﾞｼﾞｪｸﾄのｺﾚｸｼｮﾝへの参照を返します。", u""},
    {8, u"ListItems", kGet, u"ListItems",
     u"ﾘｽﾄ ﾋﾞｭｰ ｺﾝﾄﾛｰﾙ内の ListItem ｵﾌﾞｼﾞｪｸﾄのｺﾚｸｼｮﾝへの参照を返します。", u""},
    {9, u"MultiSelect", kGet | kLet, u"Boolean",
     u"ﾘｽﾄ ﾋﾞｭｰ "
     u"ｺﾝﾄﾛｰﾙの中で項目を複数選択できるかどうか、および複数選択の方法を設定します。値の取得も可能"
     u"です。",
     u"New_MultiSelect"},
    {10, u"FileName", kGet | kLet, u"String", u"", u"New_FileName"},
    {11, u"Pattern", kGet | kLet, u"String", u"", u"New_Pattern"},
    {12, u"Path", kGet | kLet, u"String", u"", u"New_Path"},
    {13, u"Selected", kGet | kLet, u"Boolean", u"", u"New_Selected"},
    {14, u"Item", kGet | kSet, u"ListItems", u"", u"New_Item"},
    {15, u"SelectedItem", kGet | kSet, u"ListItem",
     u"現在選択されている ListItem ｵﾌﾞｼﾞｪｸﾄまたは Node ｵﾌﾞｼﾞｪｸﾄへの参照を返します。",
     u"New_SelectedItem"},
    {16, u"GetExtension", kMethod, u"String", u"", u"FileName"},
};

inline constexpr ParameterRow kKeyParameters[] = {{u"KeyCode", u"Integer"}, {u"Shift", u"Integer"}};
inline constexpr ParameterRow kKeyAsciiParameters[] = {{u"KeyAscii", u"Integer"}};
inline constexpr ParameterRow kMouseParameters[] = {
    {u"Button", u"Integer"}, {u"Shift", u"Integer"}, {u"x", u"Single"}, {u"y", u"Single"}};

// In the order of Event, numbered 1 to 8.
inline constexpr EventRow kEvents[] = {
    {1, u"Click", {}, u"ﾕｰｻﾞｰがｵﾌﾞｼﾞｪｸﾄ上でﾏｳｽ ﾎﾞﾀﾝをｸﾘｯｸしたときに発生します。"},
    {2,
     u"DblClick",
     {},
     u"ﾕｰｻﾞｰがｵﾌﾞｼﾞｪｸﾄ上でﾏｳｽ ﾎﾞﾀﾝを押して離す操作を 2 回続けて行ったとき (ﾀﾞﾌﾞﾙｸﾘｯｸしたとき) "
     u"に発生します。"},
    {3, u"KeyDown", kKeyParameters,
     u"ｵﾌﾞｼﾞｪｸﾄのﾌｫｰｶｽ取得時に、ﾕｰｻﾞｰがｷｰを押した場合に発生します。"},
    {4, u"KeyPress", kKeyAsciiParameters, u"ANSI ｷｰを押して離したときに発生します。"},
    {5, u"KeyUp", kKeyParameters, u"ｵﾌﾞｼﾞｪｸﾄのﾌｫｰｶｽ取得時に、ﾕｰｻﾞｰがｷｰを離した場合に発生します。"},
    {6, u"MouseDown", kMouseParameters,
     u"ｵﾌﾞｼﾞｪｸﾄのﾌｫｰｶｽ取得時、にﾕｰｻﾞｰがﾏｳｽ ﾎﾞﾀﾝを押した場合に発生します。"},
    {7, u"MouseMove", kMouseParameters, u"ﾕｰｻﾞｰがﾏｳｽを移動したときに発生します。"},
    {8, u"MouseUp", kMouseParameters,
     u"ｵﾌﾞｼﾞｪｸﾄのﾌｫｰｶｽ取得時に、ﾕｰｻﾞｰがﾏｳｽ ﾎﾞﾀﾝを離した場合に発生します。"},
};

constexpr const MemberRow& rowOf(Member member) {
  return kMembers[static_cast<std::size_t>(member)];
}
constexpr int32_t idOf(Member member) { return rowOf(member).id; }
constexpr std::u16string_view nameOf(Member member) { return rowOf(member).name; }
constexpr const EventRow& rowOf(Event event) { return kEvents[static_cast<std::size_t>(event)]; }
constexpr int32_t idOf(Event event) { return rowOf(event).id; }

// Each table in the order of its enumeration, each id once.
constexpr bool tablesInOrder() {
  if (std::size(kMembers) != static_cast<std::size_t>(Member::GetExtension) + 1) return false;
  if (std::size(kEvents) != static_cast<std::size_t>(Event::MouseUp) + 1) return false;
  for (std::size_t i = 0; i < std::size(kMembers); ++i)
    for (std::size_t j = i + 1; j < std::size(kMembers); ++j)
      if (kMembers[i].id == kMembers[j].id || kMembers[i].name == kMembers[j].name) return false;
  for (std::size_t i = 0; i < std::size(kEvents); ++i)
    if (kEvents[i].id != static_cast<int32_t>(i + 1)) return false;
  return true;
}
static_assert(tablesInOrder());

}  // namespace tessaview::members
