#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "tessaview/automation/automation.hpp"
#include "tessaview/automation/form_file.hpp"
#include "tessaview/tessaview_forms_export.hpp"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace tessaview {

class ColourPicker;
class FontPicker;
class RunTimeErrorReport;

// The property sheet of the selected control: one row per member of its member table, in the
// table's order or alphabetically, with the current value read through the dispatch interface
// and an editor by type: a line for texts and numbers, a check box for Booleans, a colour line
// with a picker (system colours by number) for BackColor and ForeColor, the two codes of
// BorderStyle, a font dialog for Font, and a choice of object for Item and SelectedItem.
// Read-only members and methods are greyed. Below the sheet, the selected member's description.
//
// Every edit assigns through Invoke by member id, so the control's own rules decide: an error is
// reported through the run time's error report and the sheet then shows what the control holds.
//
// With a placement, the sheet also shows the container's members of the selected control, as a
// form designer does: Left, Top, Width and Height, its place and size on the form in twips,
// after the control's own members in table order and among them alphabetically. An edit there
// goes to the placement's write, whose errors are reported the same way; a text that is not a
// number is 13, a number beyond 32 bits 6 and a negative width or height 380.
class TESSAVIEW_FORMS_EXPORT PropertySheet : public QWidget {
  Q_OBJECT

 public:
  enum class Order { Table, Alphabetical };
  // Row choices of SelectedItem: the first rows of the list, so that a long list costs nothing.
  static constexpr int kMaxRowChoices = 500;

  // The place and size of the selected control on its form, in twips.
  struct Placement {
    std::function<TwipsRect()> read;
    // Gives the control new bounds; raises what the form cannot hold, changing nothing then.
    std::function<void(const TwipsRect&)> write;
    explicit operator bool() const { return read && write; }
  };
  // The names of the placement's rows, in their order.
  static const QStringList& placementMembers();

  explicit PropertySheet(RunTimeErrorReport& errors, QWidget* parent = nullptr);
  ~PropertySheet() override;

  // Shows the members of control and, with a placement, its place and size (neither: an empty
  // sheet, with note as its description). The control outlives the sheet's use of it, or is
  // replaced first.
  void setControl(Dispatch* control, const QString& controlName, const QString& note = {},
                  Placement placement = {});
  Dispatch* control() const { return control_; }
  const QString& controlName() const { return controlName_; }

  void setOrder(Order order);
  Order order() const { return order_; }

  // Reads every value anew through Invoke.
  void refreshValues();

  // The members in the order shown; the row of one (by its table spelling), or -1.
  QStringList memberNames() const;
  int rowOf(const QString& member) const;
  // The editor of a member's value (a QLineEdit, QCheckBox, QComboBox, a QPushButton for the
  // font, a QLabel when greyed); for a colour, its line.
  QWidget* editor(const QString& member) const;
  // The value as the sheet shows it ("0x80000005", "True", "ＭＳ Ｐゴシック, 9 pt", "(None)").
  QString valueText(const QString& member) const;

  void selectMember(const QString& member);
  QString selectedMember() const;
  // The selected member's description, exactly as its member table gives it.
  QString descriptionText() const;

  QTableWidget& table() const { return *table_; }
  QAbstractButton& alphabeticalButton() const;
  QAbstractButton& tableOrderButton() const;
  // The colour or font dialog an edit opened, while it is open.
  ColourPicker* colourPicker() const;
  FontPicker* fontPicker() const;
  // The colour row's button that opens the picker.
  QToolButton* colourButton(const QString& member) const;

 signals:
  void memberSelected(const QString& member);
  // After an edit was assigned (ok true) or refused (ok false).
  void assigned(const QString& member, bool ok);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class EditorKind {
    Text,
    Number,
    Colour,
    BorderStyle,
    Boolean,
    Font,
    Collection,
    RowChoice,
    ReadOnly,
    Method,
    Placement  // Left, Top, Width, Height: the placement's, not the control's
  };
  struct Row {
    MemberInfo member;
    EditorKind kind;
    QWidget* editor = nullptr;
    QLineEdit* line = nullptr;
    QCheckBox* check = nullptr;
    QComboBox* choice = nullptr;
    QPushButton* button = nullptr;
    QToolButton* picker = nullptr;
    QLabel* label = nullptr;
    QString shown;  // the text the line showed after the last read
  };

  static EditorKind kindOf(const MemberInfo& member);
  void rebuild();
  void addRow(const MemberInfo& member, EditorKind kind);
  QWidget* createEditor(Row& row);
  void showValue(Row& row);
  std::optional<Variant> read(int32_t memberId);
  void assign(const QString& member, InvokeKind kind, const Variant& value);
  void commitLine(const QString& member);
  void commitPlacement(const Row& row, const QString& typed);
  void pickColour(const QString& member);
  void pickFont(const QString& member);
  void chooseObject(const QString& member, int index);
  Row* findRow(const QString& member);
  const Row* findRow(const QString& member) const;
  void showDescription(int tableRow);

  RunTimeErrorReport& errors_;
  Dispatch* control_ = nullptr;
  Placement placement_;
  QString controlName_;
  QString note_;
  Order order_ = Order::Table;
  std::vector<Row> rows_;  // in the order shown
  QTableWidget* table_;
  QToolButton* tableOrder_;
  QToolButton* alphabetical_;
  QLabel* title_;
  QLabel* description_;
  QPointer<ColourPicker> colourPicker_;
  QPointer<FontPicker> fontPicker_;
  bool refreshing_ = false;
  bool assigning_ = false;  // an assignment is under way (its error box may move the focus)
};

}  // namespace tessaview
