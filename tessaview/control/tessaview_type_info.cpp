#include "tessaview/control/tessaview.hpp"

namespace tessaview {
namespace {

constexpr unsigned kGet = static_cast<unsigned>(InvokeKind::Get);
constexpr unsigned kLet = static_cast<unsigned>(InvokeKind::Let);
constexpr unsigned kSet = static_cast<unsigned>(InvokeKind::Set);
constexpr unsigned kMethod = static_cast<unsigned>(InvokeKind::Method);

// The standard identifier of a font property, by which containers recognise the control's font.
constexpr int32_t kFontPropertyId = -512;

// The members in the order of the control's interface. FileName keeps its let and Item its set
// although both always fail: the assignment exists and raises its numbered error.
std::vector<MemberInfo> memberTable() {
  // ForeColor shows the background-colour text of BackColor; it has no text of its own.
  const std::u16string colourText =
      u"ｵﾌﾞｼﾞｪｸﾄ内の文字やｸﾞﾗﾌｨｯｸｽの表示で使用する背景色を設定します。値の取得も可能です。";
  return {
      {1, u"BackColor", kGet | kLet, u"Long", colourText, {u"New_BackColor"}},
      {2, u"ForeColor", kGet | kLet, u"Long", colourText, {u"New_ForeColor"}},
      {3,
       u"Enabled",
       kGet | kLet,
       u"Boolean",
       u"ﾕｰｻﾞｰの操作で発生したｲﾍﾞﾝﾄを、ｵﾌﾞｼﾞｪｸﾄに認識させるかどうかを設定します。値の取得も可能です"
       u"。",
       {u"New_Enabled"}},
      {kFontPropertyId, u"Font", kGet | kSet, u"Font", u"Font ｵﾌﾞｼﾞｪｸﾄを返します。", {u"New_Font"}},
      {5,
       u"BorderStyle",
       kGet | kLet,
       u"Long",
       u"ｵﾌﾞｼﾞｪｸﾄの境界線のｽﾀｲﾙを設定します。値の取得も可能です。",
       {u"New_BorderStyle"}},
      {6, u"Refresh", kMethod, u"", u"ﾌｫｰﾑまたはｺﾝﾄﾛｰﾙを強制的に更新します。", {}},
      {7,
       u"ColumnHeaders",
       kGet,
       u"ColumnHeaders",
       u"ColumnHeader ｵﾌﾞｼﾞｪｸﾄのｺﾚｸｼｮﾝへの参照を返します。",
       {}},
      {8,
       u"ListItems",
       kGet,
       u"ListItems",
       u"ﾘｽﾄ ﾋﾞｭｰ ｺﾝﾄﾛｰﾙ内の ListItem ｵﾌﾞｼﾞｪｸﾄのｺﾚｸｼｮﾝへの参照を返します。",
       {}},
      {9,
       u"MultiSelect",
       kGet | kLet,
       u"Boolean",
       u"ﾘｽﾄ ﾋﾞｭｰ "
       u"ｺﾝﾄﾛｰﾙの中で項目を複数選択できるかどうか、および複数選択の方法を設定します。値の取得も可能"
       u"です。",
       {u"New_MultiSelect"}},
      {10, u"FileName", kGet | kLet, u"String", u"", {u"New_FileName"}},
      {11, u"Pattern", kGet | kLet, u"String", u"", {u"New_Pattern"}},
      {12, u"Path", kGet | kLet, u"String", u"", {u"New_Path"}},
      {13, u"Selected", kGet | kLet, u"Boolean", u"", {u"New_Selected"}},
      {14, u"Item", kGet | kSet, u"ListItems", u"", {u"New_Item"}},
      {15,
       u"SelectedItem",
       kGet | kSet,
       u"ListItem",
       u"現在選択されている ListItem ｵﾌﾞｼﾞｪｸﾄまたは Node ｵﾌﾞｼﾞｪｸﾄへの参照を返します。",
       {u"New_SelectedItem"}},
      {16, u"GetExtension", kMethod, u"String", u"", {u"FileName"}},
  };
}

// The outgoing events, numbered 1 to 8 in declaration order; every parameter is by reference.
std::vector<EventInfo> eventTable() {
  const std::u16string integer = u"Integer";
  const std::u16string single = u"Single";
  const std::vector<ParameterInfo> key = {{u"KeyCode", integer}, {u"Shift", integer}};
  const std::vector<ParameterInfo> mouse = {
      {u"Button", integer}, {u"Shift", integer}, {u"x", single}, {u"y", single}};
  return {
      {1, u"Click", {}, u"ﾕｰｻﾞｰがｵﾌﾞｼﾞｪｸﾄ上でﾏｳｽ ﾎﾞﾀﾝをｸﾘｯｸしたときに発生します。"},
      {2,
       u"DblClick",
       {},
       u"ﾕｰｻﾞｰがｵﾌﾞｼﾞｪｸﾄ上でﾏｳｽ ﾎﾞﾀﾝを押して離す操作を 2 回続けて行ったとき (ﾀﾞﾌﾞﾙｸﾘｯｸしたとき) "
       u"に発生します。"},
      {3, u"KeyDown", key, u"ｵﾌﾞｼﾞｪｸﾄのﾌｫｰｶｽ取得時に、ﾕｰｻﾞｰがｷｰを押した場合に発生します。"},
      {4, u"KeyPress", {{u"KeyAscii", integer}}, u"ANSI ｷｰを押して離したときに発生します。"},
      {5, u"KeyUp", key, u"ｵﾌﾞｼﾞｪｸﾄのﾌｫｰｶｽ取得時に、ﾕｰｻﾞｰがｷｰを離した場合に発生します。"},
      {6, u"MouseDown", mouse,
       u"ｵﾌﾞｼﾞｪｸﾄのﾌｫｰｶｽ取得時、にﾕｰｻﾞｰがﾏｳｽ ﾎﾞﾀﾝを押した場合に発生します。"},
      {7, u"MouseMove", mouse, u"ﾕｰｻﾞｰがﾏｳｽを移動したときに発生します。"},
      {8, u"MouseUp", mouse, u"ｵﾌﾞｼﾞｪｸﾄのﾌｫｰｶｽ取得時に、ﾕｰｻﾞｰがﾏｳｽ ﾎﾞﾀﾝを離した場合に発生します。"},
  };
}

}  // namespace

const TypeInfo& Tessaview::classTypeInfo() {
  static const TypeInfo info(u"Velmont.Tessaview", memberTable(), eventTable());
  return info;
}

}  // namespace tessaview
