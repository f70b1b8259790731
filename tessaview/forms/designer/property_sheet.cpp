/*
 * Builds a two-column table with one editor widget per member of a control and carries edits back
 * to that control. setControl and setOrder both end in rebuild, which collects the members, sorts
 * them if asked, adds a row for each and then fills in the values. An edit goes through assign, or
 * through commitPlacement for the four bounds, and both read every value again before they emit
 * assigned. Editor callbacks hold a member's name and look its Row up again, because rebuild
 * throws the rows away. The flags refreshing_ and assigning_ keep a line's editingFinished from
 * starting another assignment while one of these steps is running.
 */
#include "tessaview/forms/designer/property_sheet.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "tessaview/automation/variant.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/forms/designer/colour_picker.hpp"
#include "tessaview/forms/designer/font_picker.hpp"
#include "tessaview/listview/list_items.hpp"
#include "tessaview/qt/colour_code.hpp"
#include "tessaview/qt/run_time_error_report.hpp"

namespace tessaview {
namespace {

constexpr int kNameColumn = 0;
constexpr int kValueColumn = 1;
// The dynamic property that carries a member's name on its editor widgets. eventFilter reads it to
// get from a widget back to its row.
constexpr const char* kMemberProperty = "tessaviewMember";

// The border style codes of the list view: a designer offers these two, and shows any other
// code a saved form holds as the number it is.
struct BorderStyleCode {
  int32_t code;
  const char* name;
};
constexpr BorderStyleCode kBorderStyles[] = {{0, "None"}, {1, "Fixed Single"}};

// kinds is a bit mask, so a member can be readable and writable at once, and each kind is tested
// by its own bit.
bool has(const MemberInfo& member, InvokeKind kind) {
  return (member.kinds & static_cast<unsigned>(kind)) != 0;
}

QString text(const std::u16string& value) { return QString::fromStdU16String(value); }

// The member types are named as the member table names them; colours are 32-bit integers
// there, told apart by the member, as a design environment knows its colour properties.
bool isColourMember(const MemberInfo& member) {
  return member.name == u"BackColor" || member.name == u"ForeColor";
}

// The face and the size come first, then only the styles that are on: a bold 9 point Arial reads
// "Arial, 9 pt, bold".
QString fontText(const Font& font) {
  QString shown = QStringLiteral("%1, %2 pt").arg(text(font.Name())).arg(font.Size());
  if (font.Bold()) shown += PropertySheet::tr(", bold");
  if (font.Italic()) shown += PropertySheet::tr(", italic");
  if (font.Underline()) shown += PropertySheet::tr(", underline");
  if (font.Strikethrough()) shown += PropertySheet::tr(", strikethrough");
  return shown;
}

// "0x80000005" or "&H80000005" as the 32-bit value it writes; anything else goes to the control
// as typed, whose conversion decides (a decimal number, or error 13).
Variant colourValue(const QString& typed) {
  // One to eight hex digits, so the captured number always fits 32 bits. A closing & is accepted
  // too: "&HFF&" gives 255.
  static const QRegularExpression hex(
      QStringLiteral("^\\s*(?:0[xX]|&[hH])([0-9A-Fa-f]{1,8})&?\\s*$"));
  const QRegularExpressionMatch match = hex.match(typed);
  if (!match.hasMatch()) return Variant(typed.toStdU16String());
  // The digits are read as unsigned and then reinterpreted as signed, so the top bit survives:
  // "0x80000005" is 2147483653 and becomes -2147483643.
  return Variant(static_cast<int32_t>(match.captured(1).toUInt(nullptr, 16)));
}

// The container's members of a placed control, by the side of which TwipsRect field each is.
struct PlacementMember {
  // The pointer to member lets one piece of code read and write any of the four sides. The
  // description is only marked for translation here; rebuild translates it.
  const char16_t* name;
  int32_t TwipsRect::*field;
  const char* description;
};
const PlacementMember kPlacementMembers[] = {
    {u"Left", &TwipsRect::left,
     QT_TRANSLATE_NOOP("tessaview::PropertySheet",
                       "The distance from the left edge of the form's client area to the "
                       "control's left edge, in twips.")},
    {u"Top", &TwipsRect::top,
     QT_TRANSLATE_NOOP("tessaview::PropertySheet",
                       "The distance from the top edge of the form's client area to the "
                       "control's top edge, in twips.")},
    {u"Width", &TwipsRect::width,
     QT_TRANSLATE_NOOP("tessaview::PropertySheet", "The control's width on the form, in twips.")},
    {u"Height", &TwipsRect::height,
     QT_TRANSLATE_NOOP("tessaview::PropertySheet", "The control's height on the form, in twips.")},
};

// Matches by exact name and gives null for any other member. The callers that use the result
// unchecked do so only for rows of kind Placement, whose names come from this same table.
const PlacementMember* placementMember(const MemberInfo& member) {
  for (const PlacementMember& placed : kPlacementMembers) {
    if (member.name == placed.name) return &placed;
  }
  return nullptr;
}

// A length in twips as typed: a whole number, or one with a fraction rounded to the nearest
// twip. 13 for anything else, 6 beyond 32 bits.
int32_t typedTwips(const QString& typed, const QString& member) {
  // The C locale makes the decimal sign a point whatever the user's locale is.
  bool number = false;
  const double value = QLocale::c().toDouble(typed.trimmed(), &number);
  // Text such as "inf" or "nan" can parse as a double, but it has no whole twip value, so it
  // counts as a type mismatch.
  if (!number || !std::isfinite(value)) {
    throw RuntimeError(error::TypeMismatch,
                       member.toStdString() + ": \"" + typed.toStdString() + "\" is not a number");
  }
  // Halves round away from zero: "1440.5" gives 1441 and "-0.5" gives -1.
  const double rounded = std::round(value);
  // The range is tested while the value is still a double, because converting a double outside the
  // range of int32_t is undefined behaviour.
  if (rounded < std::numeric_limits<int32_t>::min() ||
      rounded > std::numeric_limits<int32_t>::max()) {
    throw RuntimeError(error::Overflow, member.toStdString() + ": " + typed.toStdString() +
                                            " twips is beyond the twips of a form");
  }
  return static_cast<int32_t>(rounded);
}

// A 12 by 12 pixel icon of the colour the code stands for under this palette; a code that yields
// no colour gives a transparent icon.
QIcon swatch(int32_t colour, const QPalette& palette) {
  QPixmap pixmap(12, 12);
  pixmap.fill(colourFromCode(colour, palette).value_or(QColor(Qt::transparent)));
  return QIcon(pixmap);
}

}  // namespace

// Creates the widgets and their layout but no rows; those come with setControl. The table and the
// description share a vertical splitter, and the two order buttons sit above it.
PropertySheet::PropertySheet(RunTimeErrorReport& errors, QWidget* parent)
    : QWidget(parent),
      errors_(errors),
      table_(new QTableWidget(0, 2, this)),
      tableOrder_(new QToolButton(this)),
      alphabetical_(new QToolButton(this)),
      title_(new QLabel(this)),
      description_(new QLabel(this)) {
  table_->setHorizontalHeaderLabels({tr("Property"), tr("Value")});
  table_->setAccessibleName(tr("Properties"));
  setAccessibleName(tr("Properties"));
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setSectionResizeMode(kNameColumn, QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  // The table's own cell editing is off because values are edited in the widgets placed in the
  // value column.
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Each change of the current cell, by mouse, keyboard or code, updates the description through
  // this one connection. That is why selectMember and rebuild only need to set the current cell.
  connect(table_, &QTableWidget::currentCellChanged, this,
          [this](int row) { showDescription(row); });

  tableOrder_->setText(tr("&Table order"));
  tableOrder_->setToolTip(tr("The members in the order of the control's member table"));
  alphabetical_->setText(tr("&Alphabetical"));
  alphabetical_->setToolTip(tr("The members sorted by name"));
  // A button group is exclusive by default, so checking one order unchecks the other.
  auto* orders = new QButtonGroup(this);
  for (QToolButton* button : {tableOrder_, alphabetical_}) {
    button->setCheckable(true);
    button->setAutoRaise(true);
    orders->addButton(button);
  }
  tableOrder_->setChecked(true);
  // clicked comes only from the user or from click(), not from setChecked, so setOrder can check
  // the button without calling itself again.
  connect(tableOrder_, &QToolButton::clicked, this, [this] { setOrder(Order::Table); });
  connect(alphabetical_, &QToolButton::clicked, this, [this] { setOrder(Order::Alphabetical); });

  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  description_->setWordWrap(true);
  description_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  // Plain text keeps any markup characters in a member's description as they are written.
  description_->setTextFormat(Qt::PlainText);
  description_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  description_->setObjectName(QStringLiteral("description"));
  auto* descriptionPane = new QWidget(this);
  auto* descriptionLayout = new QVBoxLayout(descriptionPane);
  descriptionLayout->setContentsMargins(4, 4, 4, 4);
  descriptionLayout->addWidget(title_);
  descriptionLayout->addWidget(description_, 1);
  descriptionPane->setMinimumHeight(72);

  auto* orderRow = new QHBoxLayout;
  orderRow->addWidget(tableOrder_);
  orderRow->addWidget(alphabetical_);
  orderRow->addStretch(1);
  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(table_);
  split->addWidget(descriptionPane);
  split->setStretchFactor(0, 4);
  split->setStretchFactor(1, 1);
  split->setChildrenCollapsible(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(orderRow);
  layout->addWidget(split, 1);
}

PropertySheet::~PropertySheet() = default;

// The pickers delete themselves on closing and QPointer then turns null, so these two return null
// when no dialog is open.
ColourPicker* PropertySheet::colourPicker() const { return colourPicker_.data(); }
FontPicker* PropertySheet::fontPicker() const { return fontPicker_.data(); }

QAbstractButton& PropertySheet::alphabeticalButton() const { return *alphabetical_; }
QAbstractButton& PropertySheet::tableOrderButton() const { return *tableOrder_; }

// Built once, on the first call, from the same table that rebuild takes its placement rows from,
// so names and order agree.
const QStringList& PropertySheet::placementMembers() {
  static const QStringList names = [] {
    QStringList list;
    for (const PlacementMember& member : kPlacementMembers) list << text(member.name);
    return list;
  }();
  return names;
}

// The new control, placement, name and note must all be stored before rebuild, which reads them. A
// null control is allowed, with or without a placement.
void PropertySheet::setControl(Dispatch* control, const QString& controlName, const QString& note,
                               Placement placement) {
  control_ = control;
  placement_ = std::move(placement);
  controlName_ = controlName;
  note_ = note;
  // An open picker belongs to the previous control. Left open, its accepted handler would assign
  // the choice to the member of that name on the new control. Deleting null does nothing when none
  // is open.
  delete colourPicker_.data();
  delete fontPicker_.data();
  rebuild();
}

void PropertySheet::setOrder(Order order) {
  // The selection is kept by name, since rebuild selects the first row and a member's row number
  // differs between the two orders.
  const QString selected = selectedMember();
  order_ = order;
  (order == Order::Table ? tableOrder_ : alphabetical_)->setChecked(true);
  rebuild();
  if (!selected.isEmpty()) selectMember(selected);
}

// The order of the tests matters. Methods and members without Let or Set are sorted out first,
// whatever their type. Colours come before the type tests because their type is a 32-bit integer
// and they would otherwise get a plain number line. A writable member of a type not listed here is
// shown read-only.
PropertySheet::EditorKind PropertySheet::kindOf(const MemberInfo& member) {
  if (has(member, InvokeKind::Method)) return EditorKind::Method;
  if (!has(member, InvokeKind::Let) && !has(member, InvokeKind::Set)) return EditorKind::ReadOnly;
  if (isColourMember(member)) return EditorKind::Colour;
  if (member.name == u"BorderStyle") return EditorKind::BorderStyle;
  if (member.type == u"Boolean") return EditorKind::Boolean;
  if (member.type == u"Font") return EditorKind::Font;
  if (member.type == u"String") return EditorKind::Text;
  if (member.type == u"Long" || member.type == u"Integer" || member.type == u"Single")
    return EditorKind::Number;
  if (member.type == u"ListItems") return EditorKind::Collection;
  if (member.type == u"ListItem") return EditorKind::RowChoice;
  return EditorKind::ReadOnly;
}

void PropertySheet::rebuild() {
  table_->setRowCount(0);  // the editors go with their cells
  rows_.clear();
  // Each member with whether it is the placement's.
  std::vector<std::pair<MemberInfo, bool>> members;
  if (control_ != nullptr) {
    for (const MemberInfo& member : control_->typeInfo().members())
      members.emplace_back(member, false);
  }
  if (placement_) {
    for (const PlacementMember& placed : kPlacementMembers) {
      // Get and Let describe the row as readable and writable. The id of 0 is never passed to
      // Invoke, because placement rows are read and written through placement_.
      const unsigned kinds =
          static_cast<unsigned>(InvokeKind::Get) | static_cast<unsigned>(InvokeKind::Let);
      members.emplace_back(
          MemberInfo{0, placed.name, kinds, u"Long", tr(placed.description).toStdU16String(), {}},
          true);
    }
  }
  if (order_ == Order::Alphabetical) {
    // The sort ignores case and is stable, so if a control has a member of the same name as a
    // placement row, the control's own stays first.
    std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) {
      return text(a.first.name).compare(text(b.first.name), Qt::CaseInsensitive) < 0;
    });
  }
  rows_.reserve(members.size());
  // Placement rows skip kindOf, which would take their type Long for a Number and send their edits
  // to the control.
  for (const auto& [member, placed] : members)
    addRow(member, placed ? EditorKind::Placement : kindOf(member));
  refreshValues();
  // Making the first cell current shows its description through currentCellChanged. An empty sheet
  // has no cell to select, so the control's name and the note are shown directly.
  if (!rows_.empty()) {
    table_->setCurrentCell(0, kNameColumn);
  } else {
    showDescription(-1);
  }
}

// Appends to rows_ and to the table together, so that index n means the same member in both.
// rowOf, selectedMember and showDescription rely on this.
void PropertySheet::addRow(const MemberInfo& member, EditorKind kind) {
  rows_.push_back(Row{member, kind, {}, {}, {}, {}, {}, {}, {}, {}});
  // This reference holds only until the next push_back or clear, so nothing that outlives this
  // call may keep it.
  Row& row = rows_.back();
  const int at = table_->rowCount();
  table_->insertRow(at);
  auto* name = new QTableWidgetItem(text(member.name));
  name->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  const bool greyed = row.kind == EditorKind::ReadOnly || row.kind == EditorKind::Method;
  // Greyed but still selectable, so that its description can be read.
  if (greyed) name->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
  name->setToolTip(text(member.description));
  table_->setItem(at, kNameColumn, name);
  row.editor = createEditor(row);
  row.editor->setProperty(kMemberProperty, text(member.name));
  // The wheel gives an editor no focus: only a click or the keyboard does (eventFilter).
  if (row.editor->focusPolicy() == Qt::WheelFocus) row.editor->setFocusPolicy(Qt::StrongFocus);
  // For most kinds the line is the editor itself. In a colour row the line sits inside a box, so
  // it needs the filter and the member property as well.
  row.editor->installEventFilter(this);
  if (row.line != nullptr && row.line != row.editor) row.line->installEventFilter(this);
  if (row.line != nullptr) row.line->setProperty(kMemberProperty, text(member.name));
  // The table takes ownership of the editor and destroys it when the row is removed.
  table_->setCellWidget(at, kValueColumn, row.editor);
}

// Creates the widget for the row's kind and records it in the matching pointer of the Row; the
// other pointers stay null, which is how valueText tells the kinds apart. The result goes into the
// cell: the widget itself, or for a colour the box that holds line and button.
QWidget* PropertySheet::createEditor(Row& row) {
  const QString member = text(row.member.name);
  switch (row.kind) {
    case EditorKind::Text:
    case EditorKind::Number:
    case EditorKind::Placement: {
      row.line = new QLineEdit;
      row.line->setFrame(false);
      // editingFinished comes on Enter and again when the focus leaves; commitLine drops the
      // second because the text then equals what was last shown.
      connect(row.line, &QLineEdit::editingFinished, this, [this, member] { commitLine(member); });
      return row.line;
    }
    case EditorKind::Colour: {
      auto* box = new QWidget;
      auto* layout = new QHBoxLayout(box);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->setSpacing(2);
      row.line = new QLineEdit(box);
      row.line->setFrame(false);
      row.picker = new QToolButton(box);
      row.picker->setText(QStringLiteral("..."));
      row.picker->setToolTip(tr("Choose a colour: a system colour by number, or any other"));
      layout->addWidget(row.line, 1);
      layout->addWidget(row.picker);
      connect(row.line, &QLineEdit::editingFinished, this, [this, member] { commitLine(member); });
      connect(row.picker, &QToolButton::clicked, this, [this, member] { pickColour(member); });
      return box;
    }
    case EditorKind::BorderStyle: {
      row.choice = new QComboBox;
      // activated comes only from a user's choice, so filling the box in showValue assigns
      // nothing.
      connect(row.choice, &QComboBox::activated, this, [this, member](int index) {
        const Row* chosen = findRow(member);
        if (chosen == nullptr) return;
        assign(member, InvokeKind::Let, Variant(chosen->choice->itemData(index).toInt()));
      });
      return row.choice;
    }
    case EditorKind::Boolean: {
      row.check = new QCheckBox;
      // clicked, unlike toggled, is not emitted by setChecked, so a refresh does not assign the
      // value back.
      connect(row.check, &QCheckBox::clicked, this,
              [this, member](bool checked) { assign(member, InvokeKind::Let, Variant(checked)); });
      return row.check;
    }
    case EditorKind::Font: {
      row.button = new QPushButton;
      row.button->setFlat(true);
      row.button->setStyleSheet(QStringLiteral("text-align: left"));
      row.button->setToolTip(tr("Choose the font: face, size and style"));
      connect(row.button, &QPushButton::clicked, this, [this, member] { pickFont(member); });
      return row.button;
    }
    case EditorKind::Collection:
    case EditorKind::RowChoice: {
      row.choice = new QComboBox;
      connect(row.choice, &QComboBox::activated, this,
              [this, member](int index) { chooseObject(member, index); });
      return row.choice;
    }
    case EditorKind::ReadOnly:
    case EditorKind::Method: {
      row.label = new QLabel;
      row.label->setEnabled(false);
      row.label->setContentsMargins(4, 0, 4, 0);
      return row.label;
    }
  }
  // Each kind returns inside the switch; this only gives the function a result on every path.
  return new QWidget;
}

// The result is empty if the call raised an error, which guard has then handled. It uses control_
// unchecked, so it must be called only for the control's own members, never for a placement row.
std::optional<Variant> PropertySheet::read(int32_t memberId) {
  std::optional<Variant> value;
  errors_.guard([&] { value = control_->Invoke(memberId, InvokeKind::Get, {}); });
  return value;
}

void PropertySheet::refreshValues() {
  if ((control_ == nullptr && !placement_) || refreshing_) return;
  // While this is set, commitLine ignores a line that loses the focus and a nested refresh returns
  // at once.
  refreshing_ = true;
  for (Row& row : rows_) showValue(row);
  refreshing_ = false;
}

void PropertySheet::showValue(Row& row) {
  if (row.kind == EditorKind::Method) {
    row.label->setText(tr("(method)"));
    return;
  }
  if (row.kind == EditorKind::Placement) {
    const QSignalBlocker quiet(row.editor);
    // shown and the line get the same text. commitLine compares the two to detect an edit, and
    // Escape restores the line from shown.
    row.shown = QString::number(placement_.read().*placementMember(row.member)->field);
    row.line->setText(row.shown);
    row.line->setCursorPosition(0);
    return;
  }
  const std::optional<Variant> value = read(row.member.id);
  // After a failed read the row keeps what it showed before.
  if (!value) return;
  const QSignalBlocker quiet(row.editor);
  switch (row.kind) {
    case EditorKind::Text:
    case EditorKind::Number:
      row.shown = text(value->toText());
      row.line->setText(row.shown);
      // With the cursor at the start, a text longer than the cell shows its beginning and not its
      // end.
      row.line->setCursorPosition(0);
      break;
    case EditorKind::Colour: {
      const int32_t colour = value->toInt32();
      row.shown = ColourPicker::colourText(colour);
      row.line->setText(row.shown);
      row.picker->setIcon(swatch(colour, palette()));
      break;
    }
    case EditorKind::BorderStyle: {
      const int32_t code = value->toInt32();
      // The list is rebuilt each time so that an extra code added by an earlier refresh does not
      // linger.
      row.choice->clear();
      for (const BorderStyleCode& style : kBorderStyles) {
        row.choice->addItem(QStringLiteral("%1 - %2").arg(style.code).arg(tr(style.name)),
                            style.code);
      }
      int index = row.choice->findData(code);
      // A code outside the table is added under its number: 7 becomes a third entry, "7", at index
      // 2, and is selected.
      if (index < 0) {
        row.choice->addItem(QString::number(code), code);
        index = row.choice->count() - 1;
      }
      row.choice->setCurrentIndex(index);
      break;
    }
    case EditorKind::Boolean:
      row.check->setChecked(value->toBoolean());
      row.check->setText(value->toBoolean() ? tr("True") : tr("False"));
      break;
    case EditorKind::Font: {
      const std::shared_ptr<Font> font = value->toFont();
      row.button->setText(font ? fontText(*font) : tr("(None)"));
      break;
    }
    case EditorKind::Collection:
      row.choice->clear();
      row.choice->addItem(tr("(None)"));
      row.choice->addItem(tr("(ListItems)"));
      // The only choices are no list or the control's own list, so any object held shows as the
      // second.
      row.choice->setCurrentIndex(value->isNone() ? 0 : 1);
      break;
    case EditorKind::RowChoice: {
      row.choice->clear();
      // Each entry carries its list index as data, with 0 for no item. chooseObject reads that
      // data, not the position in the box.
      row.choice->addItem(tr("(None)"), 0);
      const ListItem selected = value->isNone() ? ListItem() : value->toListItem();
      int current = 0;
      if (const std::optional<Variant> items = read(control_->typeInfo().memberId(u"ListItems"))) {
        const std::shared_ptr<ListItems> list = items->toListItems();
        // A control without a list offers no rows, and a long list offers only the first
        // kMaxRowChoices.
        const int32_t count = list ? std::min(list->Count(), kMaxRowChoices) : 0;
        // List items count from 1 and position 0 is "(None)", so within this loop the position in
        // the box equals the list index: the third item is at position 3.
        for (int32_t index = 1; index <= count; ++index) {
          const ListItem item = list->Item(index);
          row.choice->addItem(text(item.Text()), index);
          if (item == selected) current = index;
        }
        // With item 600 selected and 500 rows offered, the extra entry stands at position 501 and
        // carries 600 as its data.
        if (!selected.isNone() && current == 0) {
          // Selected beyond the rows offered: offered as well.
          row.choice->addItem(text(selected.Text()), selected.Index());
          current = row.choice->count() - 1;
        }
      }
      row.choice->setCurrentIndex(current);
      break;
    }
    case EditorKind::ReadOnly:
      // An object has no text to show, so its type name stands in brackets, while other values are
      // shown as text.
      row.label->setText(value->isNone() ? tr("(None)")
                         : value->type() == VariantType::Object
                             ? QStringLiteral("(%1)").arg(text(row.member.type))
                             : text(value->toText()));
      break;
    case EditorKind::Method:
    case EditorKind::Placement:
      break;
  }
}

// The common way into the control for edits of its own members: Let for plain values, Set for
// objects. Does nothing for an unknown member or without a control.
void PropertySheet::assign(const QString& member, InvokeKind kind, const Variant& value) {
  const Row* row = findRow(member);
  if (row == nullptr || control_ == nullptr) return;
  const int32_t id = row->member.id;
  const Variant arguments[] = {value};
  // Set only around the call, and cleared before the refresh and the signal, so that a receiver of
  // assigned sees the control's current values and a sheet ready for the next edit.
  assigning_ = true;
  const bool ok = errors_.guard([&] { control_->Invoke(id, kind, arguments); });
  assigning_ = false;
  // What the control holds now, whether it took the value, refused it or kept part of it.
  refreshValues();
  emit assigned(member, ok);
}

void PropertySheet::commitLine(const QString& member) {
  const Row* row = findRow(member);
  // Leaving a line that was not changed assigns nothing.
  if (row == nullptr || refreshing_ || assigning_ || row->line->text() == row->shown) return;
  // Copied before assigning, because the refresh that follows overwrites the line.
  const QString typed = row->line->text();
  if (row->kind == EditorKind::Placement) {
    commitPlacement(*row, typed);
    return;
  }
  // A number is passed on as the text typed, like a string, and is not checked here.
  assign(member, InvokeKind::Let,
         row->kind == EditorKind::Colour ? colourValue(typed) : Variant(typed.toStdU16String()));
}

void PropertySheet::commitPlacement(const Row& row, const QString& typed) {
  const QString member = text(row.member.name);
  int32_t TwipsRect::*const field = placementMember(row.member)->field;
  assigning_ = true;
  // Parsing and the size check run inside guard too, so their errors are reported in the same way
  // as those from write.
  const bool ok = errors_.guard([&] {
    // The bounds are read afresh and only one side is replaced, so the other three go back as they
    // are now.
    TwipsRect bounds = placement_.read();
    bounds.*field = typedTwips(typed, member);
    // Left and Top may be negative: "-120" is accepted there but raises an error for Width or
    // Height, before write is reached.
    if ((field == &TwipsRect::width || field == &TwipsRect::height) && bounds.*field < 0) {
      throw RuntimeError(error::InvalidPropertyValue,
                         member.toStdString() + ": a size cannot be negative");
    }
    placement_.write(bounds);
  });
  assigning_ = false;
  refreshValues();
  emit assigned(member, ok);
}

// The picker starts from the value the control holds now, not from text still being typed in the
// line.
void PropertySheet::pickColour(const QString& member) {
  const std::optional<Variant> current = read(findRow(member)->member.id);
  if (!current) return;
  delete colourPicker_.data();
  colourPicker_ = new ColourPicker(current->toInt32(), this);
  colourPicker_->setAttribute(Qt::WA_DeleteOnClose);
  connect(colourPicker_, &QDialog::accepted, this,
          [this, member] { assign(member, InvokeKind::Let, Variant(colourPicker_->colour())); });
  // open returns at once; the choice arrives later through accepted, and cancelling assigns
  // nothing.
  colourPicker_->open();
}

void PropertySheet::pickFont(const QString& member) {
  const std::optional<Variant> current = read(findRow(member)->member.id);
  if (!current) return;
  const std::shared_ptr<Font> font = current->toFont();
  delete fontPicker_.data();
  // A control that holds no font starts the dialog from a default one.
  fontPicker_ = new FontPicker(font ? *font : Font(), this);
  fontPicker_->setAttribute(Qt::WA_DeleteOnClose);
  connect(fontPicker_, &QDialog::accepted, this, [this, member] {
    // A new font object: the one the control holds changes only through its Font set.
    assign(member, InvokeKind::Set, Variant(fontPicker_->font()));
  });
  fontPicker_->open();
}

// Turns a position in the box into an object for the member. Position 0 clears it; otherwise the
// control's ListItems is read again, and either that list or one of its items is assigned.
void PropertySheet::chooseObject(const QString& member, int index) {
  const Row* row = findRow(member);
  if (row == nullptr) return;
  if (index <= 0) {
    assign(member, InvokeKind::Set, Variant::none());
    return;
  }
  // Stays empty if the control's type has no such member and the lookup raises; nothing is then
  // assigned.
  std::optional<int32_t> listItemsId;
  errors_.guard([&] { listItemsId = control_->typeInfo().memberId(u"ListItems"); });
  const std::optional<Variant> items = listItemsId ? read(*listItemsId) : std::nullopt;
  if (!items) return;
  if (row->kind == EditorKind::Collection) {
    assign(member, InvokeKind::Set, *items);
    return;
  }
  // Taken from the entry's data because the entry added for a far selection has a position that
  // differs from its list index.
  const int32_t rowIndex = row->choice->itemData(index).toInt();
  std::optional<Variant> item;
  // The item is fetched from the list as it is now. If that raises, item stays empty and the
  // member is left alone.
  errors_.guard([&] { item = Variant(items->toListItems()->Item(rowIndex)); });
  if (item) assign(member, InvokeKind::Set, *item);
}

// Names are compared exactly, case included. The pointer is good only until the next rebuild.
PropertySheet::Row* PropertySheet::findRow(const QString& member) {
  for (Row& row : rows_) {
    if (text(row.member.name) == member) return &row;
  }
  return nullptr;
}

const PropertySheet::Row* PropertySheet::findRow(const QString& member) const {
  // The cast only shares the search; the other overload changes nothing.
  return const_cast<PropertySheet*>(this)->findRow(member);
}

QStringList PropertySheet::memberNames() const {
  QStringList names;
  for (const Row& row : rows_) names << text(row.member.name);
  return names;
}

int PropertySheet::rowOf(const QString& member) const {
  for (std::size_t at = 0; at < rows_.size(); ++at) {
    if (text(rows_[at].member.name) == member) return static_cast<int>(at);
  }
  return -1;
}

QWidget* PropertySheet::editor(const QString& member) const {
  const Row* row = findRow(member);
  if (row == nullptr) return nullptr;
  return row->line != nullptr ? row->line : row->editor;
}

QToolButton* PropertySheet::colourButton(const QString& member) const {
  const Row* row = findRow(member);
  return row == nullptr ? nullptr : row->picker;
}

QString PropertySheet::valueText(const QString& member) const {
  const Row* row = findRow(member);
  if (row == nullptr) return {};
  if (row->line != nullptr) return row->line->text();
  if (row->check != nullptr) return row->check->isChecked() ? tr("True") : tr("False");
  if (row->choice != nullptr) return row->choice->currentText();
  if (row->button != nullptr) return row->button->text();
  if (row->label != nullptr) return row->label->text();
  return {};
}

void PropertySheet::selectMember(const QString& member) {
  const int at = rowOf(member);
  // An unknown name leaves the selection as it is.
  if (at >= 0) table_->setCurrentCell(at, kNameColumn);
}

QString PropertySheet::selectedMember() const {
  const int at = table_->currentRow();
  if (at < 0 || at >= static_cast<int>(rows_.size())) return {};
  return text(rows_[static_cast<std::size_t>(at)].member.name);
}

QString PropertySheet::descriptionText() const { return description_->text(); }

void PropertySheet::showDescription(int tableRow) {
  // Row -1 means no current cell. The control's name and note are shown then, and memberSelected
  // is not emitted.
  if (tableRow < 0 || tableRow >= static_cast<int>(rows_.size())) {
    title_->setText(controlName_);
    description_->setText(note_);
    return;
  }
  const MemberInfo& member = rows_[static_cast<std::size_t>(tableRow)].member;
  title_->setText(text(member.name));
  description_->setText(text(member.description));
  emit memberSelected(text(member.name));
}

bool PropertySheet::eventFilter(QObject* watched, QEvent* event) {
  // The wheel over an editor that does not have the focus is the user scrolling past it: the
  // sheet scrolls, and the editor (a choice, say) keeps its value.
  if (event->type() == QEvent::Wheel) {
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && !widget->hasFocus()) {
      // The event is handed to the table's viewport and then stopped, so the editor does not
      // handle it as well.
      QCoreApplication::sendEvent(table_->viewport(), event);
      return true;
    }
  }
  // Escape in a line gives up the edit: the line shows the value again and nothing is assigned.
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // The box of a colour row carries the member's name too, so the test against line makes sure
    // that Escape counts only in the line itself.
    const Row* row = findRow(watched->property(kMemberProperty).toString());
    if (row != nullptr && row->line == watched) {
      // The text now equals shown, so leaving the line afterwards assigns nothing. Returning true
      // keeps the key from going any further.
      row->line->setText(row->shown);
      return true;
    }
  }
  // An editor taking the focus selects its member, so that its description shows.
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) {
    const QString member = watched->property(kMemberProperty).toString();
    // A member that is already selected is not selected again. The event itself still goes on to
    // the editor.
    if (!member.isEmpty() && member != selectedMember()) selectMember(member);
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tessaview
