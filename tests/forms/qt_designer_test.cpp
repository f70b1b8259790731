// The designer: Form1 in design mode, edited through the property sheet with real input, saved,
// and read back in run mode; grab handles, the event log, Revert and closing with changes.
#include "tessaview/forms/designer/designer_window.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "demo/form1.hpp"
#include "demo/form1_document.hpp"
#include "tessaview/automation/property_bag.hpp"
#include "tessaview/automation/saved_set.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/forms/designer/colour_picker.hpp"
#include "tessaview/forms/designer/design_surface.hpp"
#include "tessaview/forms/designer/event_log.hpp"
#include "tessaview/forms/designer/font_picker.hpp"
#include "tessaview/forms/designer/property_sheet.hpp"
#include "tessaview/forms/designer/selection_frame.hpp"
#include "tessaview/forms/form_host.hpp"
#include "tessaview/qt/control_site.hpp"
#include "tessaview/qt/directory_list_box.hpp"
#include "tessaview/qt/list_view_widget.hpp"
#include "tessaview/qt/run_time_error_report.hpp"
#include "tests/support/temp_folder.hpp"

namespace tessaview {
namespace {

// The saved set as "name=type:value" entries, in order.
std::string describe(const PropertyBag& bag) {
  std::string text;
  for (const auto& [name, value] : bag.entries()) {
    if (!text.empty()) text += ' ';
    text += toDisplayUtf8(name) + '=';
    switch (value.type()) {
      case VariantType::Int16:
        text += "int16:" + std::to_string(value.toInt16());
        break;
      case VariantType::Int32:
        text += "int32:" + std::to_string(value.toInt32());
        break;
      case VariantType::Boolean:
        text += value.toBoolean() ? "bool:true" : "bool:false";
        break;
      case VariantType::Text:
        text += "text:" + toDisplayUtf8(value.toText());
        break;
      case VariantType::Font:
        text += "font:" + toDisplayUtf8(value.toFont()->Name()) + "/" +
                std::to_string(value.toFont()->Size());
        break;
      default:
        text += "other";
    }
  }
  return text;
}

class DesignerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.addFile("a.txt", 10);
    folder_.addFile("b.exe", 20);
    folder_.addFile("c.dat", 30);
    formFile_ = QString::fromStdString(folder_.pathOf("form1.json"));
    FormFile form;
    FormFile::parse(demo::kForm1Document, form);
    form.write(decodeFileName(folder_.pathOf("form1.json")));
  }

  DesignerWindow& opened() {
    designer_.openFile(formFile_);
    designer_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&designer_));
    return designer_;
  }

  PropertySheet& sheet() const { return designer_.sheet(); }
  ControlSite& site() const { return designer_.surface().host().controlSite(u"Tessaview1"); }
  Tessaview& control() const { return site().control(); }

  // Types into a member's line as a user does: click, select all, type, Enter.
  void type(const QString& member, const QString& text) const {
    auto* line = qobject_cast<QLineEdit*>(sheet().editor(member));
    ASSERT_NE(line, nullptr) << member.toStdString();
    QTest::mouseClick(line, Qt::LeftButton);
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
  }

  static void clickOk(QWidget& dialog) {
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
  }

  void pickSystemColour(const QString& member, int number) const {
    QTest::mouseClick(sheet().colourButton(member), Qt::LeftButton);
    ColourPicker* picker = sheet().colourPicker();
    ASSERT_NE(picker, nullptr);
    QListWidget& list = picker->systemColourList();
    for (int row = 0; row < list.count(); ++row) {
      if (list.item(row)->text().startsWith(
              ColourPicker::colourText(ColourPicker::systemColour(number)))) {
        list.scrollToItem(list.item(row));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualItemRect(list.item(row)).center());
      }
    }
    clickOk(*picker);
  }

  void clickCheck(const QString& member) const {
    auto* box = qobject_cast<QCheckBox*>(sheet().editor(member));
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
  }

  test::TempFolder folder_;
  QString formFile_;
  RunTimeErrorReport errors_;
  DesignerWindow designer_{errors_};
};

TEST_F(DesignerTest, OpensTheFormInDesignModeListingItsFolderUnmodified) {
  opened();
  EXPECT_FALSE(site().AmbientUserMode());
  EXPECT_EQ(designer_.surface().selectedName(), QStringLiteral("Tessaview1"));
  EXPECT_EQ(sheet().controlName(), QStringLiteral("Tessaview1"));
  EXPECT_FALSE(designer_.isModified());
  EXPECT_TRUE(designer_.windowTitle().contains(QStringLiteral("[*]")));
  // The saved folder (the program's own) is listed with the saved pattern, as the form shows it.
  EXPECT_EQ(control().Pattern(), u"*.*");
  EXPECT_GT(control().ListItems()->Count(), 0);
  // Dir1 and Tessaview1 at their design places.
  const int dpi = designer_.surface().host().logicalDpiX();
  EXPECT_EQ(site().geometry(),
            QRect(FormHost::pixelsFromTwips(2400, dpi), FormHost::pixelsFromTwips(360, dpi),
                  FormHost::pixelsFromTwips(5775, dpi), FormHost::pixelsFromTwips(4215, dpi)));
}

TEST_F(DesignerTest, ClickingAControlSelectsItAndEscapeGivesUpAnEdit) {
  opened();
  DirectoryListBox& dir1 = designer_.surface().host().directoryListBox(u"Dir1");
  QTest::mouseClick(dir1.viewport(), Qt::LeftButton, {}, QPoint(5, dir1.viewport()->height() - 5));
  EXPECT_EQ(designer_.surface().selectedName(), QStringLiteral("Dir1"));
  // Only its place and size: it has no members of its own.
  EXPECT_EQ(sheet().memberNames(), PropertySheet::placementMembers());

  ListViewWidget& list = site().listViewWidget();
  list.setFocus(Qt::TabFocusReason);  // the keyboard's way in
  EXPECT_EQ(designer_.surface().selectedName(), QStringLiteral("Tessaview1"));
  dir1.setFocus(Qt::TabFocusReason);
  EXPECT_EQ(designer_.surface().selectedName(), QStringLiteral("Dir1"));
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(5, list.viewport()->height() - 5));
  EXPECT_EQ(designer_.surface().selectedName(), QStringLiteral("Tessaview1"));
  ASSERT_EQ(sheet().rowOf(QStringLiteral("Pattern")), 10);

  // A disabled list (Enabled false) is still selected by a click on it.
  clickCheck(QStringLiteral("Enabled"));
  ASSERT_FALSE(list.isEnabled());
  QTest::mouseClick(dir1.viewport(), Qt::LeftButton, {}, QPoint(5, dir1.viewport()->height() - 5));
  ASSERT_EQ(designer_.surface().selectedName(), QStringLiteral("Dir1"));
  // Through the window, as the platform delivers a click: the list itself takes no input.
  const QPoint inList =
      list.viewport()->mapTo(&designer_, QPoint(5, list.viewport()->height() - 5));
  QTest::mouseClick(designer_.windowHandle(), Qt::LeftButton, {}, inList);
  EXPECT_EQ(designer_.surface().selectedName(), QStringLiteral("Tessaview1"));
  clickCheck(QStringLiteral("Enabled"));
  designer_.revertAction().trigger();

  auto* pattern = qobject_cast<QLineEdit*>(sheet().editor(QStringLiteral("Pattern")));
  QTest::mouseClick(pattern, Qt::LeftButton);
  QTest::keyClicks(pattern, QStringLiteral("*.exe"));
  EXPECT_EQ(sheet().selectedMember(), QStringLiteral("Pattern"));  // the editor took the focus
  QTest::keyClick(pattern, Qt::Key_Escape);
  EXPECT_EQ(pattern->text(), QStringLiteral("*.*"));
  pattern->clearFocus();
  EXPECT_EQ(control().Pattern(), u"*.*");
  EXPECT_FALSE(designer_.isModified());
}

TEST_F(DesignerTest, FivePropertiesOfDifferentTypesAreSavedAndArriveInRunModeInTheirTypes) {
  opened();
  const QString folder = QString::fromStdString(folder_.path());
  type(QStringLiteral("Path"), folder);
  type(QStringLiteral("Pattern"), QStringLiteral("*.txt;*.dat"));
  EXPECT_EQ(control().ListItems()->Count(), 2);  // a.txt and c.dat, listed at design time too
  EXPECT_TRUE(designer_.isModified());

  pickSystemColour(QStringLiteral("BackColor"), 15);
  EXPECT_EQ(sheet().valueText(QStringLiteral("BackColor")), QStringLiteral("0x8000000F"));
  clickCheck(QStringLiteral("MultiSelect"));
  EXPECT_TRUE(control().MultiSelect());

  QTest::mouseClick(qobject_cast<QPushButton*>(sheet().editor(QStringLiteral("Font"))),
                    Qt::LeftButton);
  FontPicker* fonts = sheet().fontPicker();
  ASSERT_NE(fonts, nullptr);
  QDoubleSpinBox& size = fonts->sizeBox();
  size.setFocus();
  QTest::keyClick(&size, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(&size, QStringLiteral("12"));
  QTest::mouseClick(&fonts->boldBox(), Qt::LeftButton, {},
                    QPoint(6, fonts->boldBox().height() / 2));
  clickOk(*fonts);
  EXPECT_EQ(control().Font()->Size(), 12.0);
  EXPECT_TRUE(control().Font()->Bold());
  EXPECT_EQ(control().Font()->Name(), u"ＭＳ Ｐゴシック");  // a face this machine lacks stays

  auto* border = qobject_cast<QComboBox*>(sheet().editor(QStringLiteral("BorderStyle")));
  ASSERT_NE(border, nullptr);
  border->setFocus();
  QTest::keyClick(border, Qt::Key_Up);
  EXPECT_EQ(control().BorderStyle(), 0);

  // Changed and set back: left out of the file, as every default is.
  clickCheck(QStringLiteral("Enabled"));
  EXPECT_FALSE(control().Enabled());
  clickCheck(QStringLiteral("Enabled"));
  type(QStringLiteral("ForeColor"), QStringLiteral("0x00FF0000"));
  EXPECT_EQ(control().ForeColor(), 0x00FF0000);
  type(QStringLiteral("ForeColor"), QStringLiteral("0x80000008"));

  designer_.saveAction().trigger();
  EXPECT_FALSE(designer_.isModified());

  FormFile saved;
  FormFile::read(decodeFileName(folder_.pathOf("form1.json")), saved);
  const FormControl* tessaview1 = saved.findControl(u"Tessaview1");
  ASSERT_NE(tessaview1, nullptr);
  EXPECT_EQ(describe(tessaview1->properties),
            "_extentx=int32:10186 _extenty=int32:7435 BackColor=int32:-2147483633 "
            "font=font:ＭＳ Ｐゴシック/12.000000 BorderStyle=int32:0 MultiSelect=bool:true "
            "Pattern=text:*.txt;*.dat Path=text:" +
                folder_.path());

  // Run mode from the saved file: each value arrives through the dispatch interface as saved.
  RunTimeErrorReport runErrors;
  demo::Form1 form1(saved, runErrors);
  Dispatch& running = form1.Tessaview1();
  EXPECT_TRUE(form1.window().controlSite(u"Tessaview1").AmbientUserMode());
  EXPECT_EQ(running.get(u"BackColor"), Variant(static_cast<int32_t>(0x8000000F)));
  EXPECT_EQ(running.get(u"ForeColor"), Variant(static_cast<int32_t>(0x80000008)));
  EXPECT_EQ(running.get(u"Enabled"), Variant(true));
  EXPECT_EQ(running.get(u"MultiSelect"), Variant(true));
  EXPECT_EQ(running.get(u"BorderStyle"), Variant(int32_t{0}));
  EXPECT_EQ(running.get(u"Pattern"), Variant(u"*.txt;*.dat"));
  const Variant font = running.get(u"Font");
  ASSERT_EQ(font.type(), VariantType::Font);
  EXPECT_EQ(font.toFont()->Size(), 12.0);
  EXPECT_EQ(font.toFont()->Weight(), 700);
}

// Form1's saved set holds its three entries in lower case ("font"); saving it unchanged writes
// the same set, and so the same bytes.
TEST_F(DesignerTest, SavingAnUnchangedFormWritesItAsItWasRead) {
  QFile file(formFile_);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray before = file.readAll();
  file.close();
  opened();
  ASSERT_TRUE(designer_.save());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);

  FormFile saved;
  FormFile::read(decodeFileName(folder_.pathOf("form1.json")), saved);
  EXPECT_EQ(describe(saved.findControl(u"Tessaview1")->properties),
            "_extentx=int32:10186 _extenty=int32:7435 font=font:ＭＳ Ｐゴシック/9.000000");
}

TEST_F(DesignerTest, AFormWhoseSavedSetCannotBeReadToItsEndKeepsTheUnreadEntriesOnSave) {
  FormFile form;
  FormFile::read(decodeFileName(folder_.pathOf("form1.json")), form);
  PropertyBag& set = form.findControl(u"Tessaview1")->properties;
  set.setEntry(u"BorderStyle", Variant(u"thick"));  // read fifth: 13, and the rest goes unread
  set.setEntry(u"FileName", Variant(u"keep.txt"));
  set.setEntry(u"Pattern", Variant(u"*.txt"));
  form.write(decodeFileName(folder_.pathOf("form1.json")));

  QSignalSpy reported(&errors_, &RunTimeErrorReport::reported);
  opened();
  ASSERT_GE(reported.count(), 1);
  EXPECT_EQ(reported.at(0).at(0).toInt(), 13);
  if (QMessageBox* box = errors_.openMessageBox()) box->close();
  clickCheck(QStringLiteral("MultiSelect"));
  ASSERT_TRUE(designer_.save());

  FormFile saved;
  FormFile::read(decodeFileName(folder_.pathOf("form1.json")), saved);
  EXPECT_EQ(describe(saved.findControl(u"Tessaview1")->properties),
            "_extentx=int32:10186 _extenty=int32:7435 font=font:ＭＳ Ｐゴシック/9.000000 "
            "BorderStyle=text:thick FileName=text:keep.txt Pattern=text:*.txt "
            "MultiSelect=bool:true");
}

TEST_F(DesignerTest, SelectedItemIsChosenFromTheListsRowsAndAClickInTheListShowsInTheSheet) {
  opened();
  type(QStringLiteral("Path"), QString::fromStdString(folder_.path()));
  ASSERT_EQ(control().ListItems()->Count(), 4);  // the three files and the form's own
  auto* choice = qobject_cast<QComboBox*>(sheet().editor(QStringLiteral("SelectedItem")));
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->count(), 5);  // (None) and the four rows
  EXPECT_EQ(choice->currentIndex(), 0);
  choice->setFocus();
  QTest::keyClick(choice, Qt::Key_Down);
  ASSERT_FALSE(control().SelectedItem().isNone());
  EXPECT_EQ(control().SelectedItem().Index(), 1);
  EXPECT_EQ(choice->currentText(),
            QString::fromStdU16String(control().ListItems()->Item(1).Text()));

  // Selecting a row in the list itself raises no change notice; the sheet follows it anyway.
  ListViewWidget& list = site().listViewWidget();
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                    list.visualRect(list.model()->index(2, 0)).center());
  QTRY_COMPARE(sheet().valueText(QStringLiteral("SelectedItem")),
               QString::fromStdU16String(control().ListItems()->Item(3).Text()));
}

// Scrolling the sheet with the wheel passes over its editors: the wheel over a choice that does not
// have the focus scrolls the sheet and changes nothing (over Item it would raise 383).
TEST_F(DesignerTest, TheWheelOverAnEditorWithoutTheFocusScrollsTheSheetAndChangesNothing) {
  opened();
  designer_.resize(1000, 360);  // a sheet shorter than its rows
  QTableWidget& table = sheet().table();
  QTRY_VERIFY(table.verticalScrollBar()->maximum() > 0);
  QSignalSpy reported(&errors_, &RunTimeErrorReport::reported);
  const struct {
    const char* member;
    QAbstractItemView::ScrollHint place;
    int angle;  // 120: a notch away from the user, up
  } wheels[] = {
      {"Item", QAbstractItemView::PositionAtBottom, -120},
      {"SelectedItem", QAbstractItemView::PositionAtBottom, -120},
      {"BorderStyle", QAbstractItemView::PositionAtTop, 120},
  };
  for (const auto& wheel : wheels) {
    const QString member = QString::fromLatin1(wheel.member);
    SCOPED_TRACE(wheel.member);
    auto* choice = qobject_cast<QComboBox*>(sheet().editor(member));
    ASSERT_NE(choice, nullptr);
    table.scrollToItem(table.item(sheet().rowOf(member), 0), wheel.place);
    const QString before = sheet().valueText(member);
    const int scrolled = table.verticalScrollBar()->value();
    const QPointF centre = QRectF(choice->rect()).center();
    QWheelEvent event(centre, choice->mapToGlobal(centre), QPoint(), QPoint(0, wheel.angle),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(choice, &event);
    EXPECT_EQ(sheet().valueText(member), before);
    EXPECT_FALSE(choice->hasFocus());
    if (wheel.angle < 0) {
      EXPECT_GT(table.verticalScrollBar()->value(), scrolled);
    } else {
      EXPECT_LT(table.verticalScrollBar()->value(), scrolled);
    }
  }
  EXPECT_EQ(reported.count(), 0);
  EXPECT_EQ(control().Item(), nullptr);
  EXPECT_TRUE(control().SelectedItem().isNone());
  EXPECT_EQ(control().BorderStyle(), 1);
  EXPECT_FALSE(designer_.isModified());
  // A choice keeps its focus policy but for the wheel: a click still gives it the focus.
  EXPECT_EQ(sheet().editor(QStringLiteral("Item"))->focusPolicy(), Qt::StrongFocus);
}

// Left, Top, Width and Height of the selected control, in twips, as the form holds them: an edit
// places the control, a drag shows in the sheet, and what the form cannot hold is refused.
TEST_F(DesignerTest, TheSheetShowsAndSetsTheSelectedControlsPlaceAndSizeInTwips) {
  opened();
  const int dpi = designer_.surface().host().logicalDpiX();
  const auto pixels = [dpi](int32_t twips) { return FormHost::pixelsFromTwips(twips, dpi); };
  const auto shown = [this] {
    QStringList values;
    for (const QString& member : PropertySheet::placementMembers())
      values << sheet().valueText(member);
    return values.join(u' ');
  };
  const auto bounds = [this](const char16_t* name) {
    return designer_.surface().form().findControl(name)->bounds;
  };
  EXPECT_EQ(shown(), QStringLiteral("2400 360 5775 4215"));
  EXPECT_FALSE(designer_.isModified());

  type(QStringLiteral("Left"), QStringLiteral("2520"));
  type(QStringLiteral("Width"), QStringLiteral("6000"));
  EXPECT_EQ(shown(), QStringLiteral("2520 360 6000 4215"));
  EXPECT_EQ(bounds(u"Tessaview1"), (TwipsRect{2520, 360, 6000, 4215}));
  EXPECT_EQ(site().geometry(), QRect(pixels(2520), pixels(360), pixels(6000), pixels(4215)));
  // The control was sized as the container sizes it: the list covers it.
  EXPECT_EQ(control().listView().Width(), static_cast<float>(pixels(6000)));
  EXPECT_EQ(designer_.surface().selectionFrame().geometry().center(), site().geometry().center());
  EXPECT_TRUE(designer_.isModified());

  const struct {
    const char* member;
    const char* typed;
    int error;
  } refused[] = {
      {"Top", "high", 13},
      {"Width", "-15", 380},
      {"Height", "99999999999", 6},
      {"Width", "2000000000", 6},  // wider in pixels than a widget can be
  };
  for (const auto& edit : refused) {
    SCOPED_TRACE(edit.typed);
    QSignalSpy reported(&errors_, &RunTimeErrorReport::reported);
    type(QString::fromLatin1(edit.member), QString::fromLatin1(edit.typed));
    ASSERT_EQ(reported.count(), 1);
    EXPECT_EQ(reported.at(0).at(0).toInt(), edit.error);
    if (QMessageBox* box = errors_.openMessageBox()) box->close();
    EXPECT_EQ(shown(), QStringLiteral("2520 360 6000 4215"));
    EXPECT_EQ(bounds(u"Tessaview1"), (TwipsRect{2520, 360, 6000, 4215}));
  }

  // A move by the keyboard on the frame shows at once.
  designer_.surface().selectionFrame().setFocus();
  QTest::keyClick(&designer_.surface().selectionFrame(), Qt::Key_Down);
  EXPECT_EQ(shown(), QStringLiteral("2520 480 6000 4215"));

  ASSERT_TRUE(designer_.save());
  FormFile saved;
  FormFile::read(decodeFileName(folder_.pathOf("form1.json")), saved);
  const FormControl& placed = *saved.findControl(u"Tessaview1");
  EXPECT_EQ(placed.bounds, (TwipsRect{2520, 480, 6000, 4215}));
  EXPECT_EQ(placed.properties.ReadProperty(u"_extentx", {}),
            Variant(saved_set::himetricFromTwips(6000)));

  // Dir1 has a place and size too.
  designer_.surface().select(QStringLiteral("Dir1"));
  EXPECT_EQ(shown(), QStringLiteral("120 360 2175 4080"));
  type(QStringLiteral("Height"), QStringLiteral("3000"));
  EXPECT_EQ(designer_.surface().host().directoryListBox(u"Dir1").height(), pixels(3000));
  EXPECT_EQ(bounds(u"Dir1"), (TwipsRect{120, 360, 2175, 3000}));
  EXPECT_TRUE(designer_.isModified());
}

struct RefusedEdit {
  const char* member;
  const char* typed;  // nullptr: choose the object "(ListItems)"
  int error;
};

TEST_F(DesignerTest, RefusedEditsShowTheirErrorsAndChangeNothing) {
  opened();
  const int32_t rowsBefore = control().ListItems()->Count();
  const RefusedEdit edits[] = {
      {"FileName", "x.txt", 382},
      {"Item", nullptr, 383},
      {"BackColor", "blue", 13},
  };
  for (const RefusedEdit& edit : edits) {
    SCOPED_TRACE(edit.member);
    const QString member = QString::fromLatin1(edit.member);
    const QString before = sheet().valueText(member);
    QSignalSpy reported(&errors_, &RunTimeErrorReport::reported);
    if (edit.typed != nullptr) {
      type(member, QString::fromLatin1(edit.typed));
    } else {
      auto* choice = qobject_cast<QComboBox*>(sheet().editor(member));
      ASSERT_NE(choice, nullptr);
      choice->setFocus();
      QTest::keyClick(choice, Qt::Key_Down);
    }
    ASSERT_EQ(reported.count(), 1);
    EXPECT_EQ(reported.at(0).at(0).toInt(), edit.error);
    EXPECT_EQ(sheet().valueText(member), before);
    EXPECT_FALSE(designer_.isModified());
    if (QMessageBox* box = errors_.openMessageBox()) box->close();
  }
  EXPECT_EQ(control().FileName(), u"");
  EXPECT_EQ(control().Item(), nullptr);

  EXPECT_EQ(control().ListItems()->Count(), rowsBefore);
}

// A Path the control cannot list is refused (76) but stays in the control, and is what Save
// writes: the form is modified although the refusal sent no change notice. Set back, the form is
// as it was saved again. The same holds for a form whose saved set could not be read to its end.
TEST_F(DesignerTest, ARefusedPathThatStaysInTheControlMarksTheFormModified) {
  for (const bool complete : {true, false}) {
    SCOPED_TRACE(complete ? "a whole saved set" : "a saved set read only in part");
    FormFile form;
    FormFile::parse(demo::kForm1Document, form);
    // Read fourth: 13, and the rest goes unread.
    if (!complete)
      form.findControl(u"Tessaview1")->properties.setEntry(u"BorderStyle", Variant(u"thick"));
    form.write(decodeFileName(folder_.pathOf("form1.json")));
    opened();
    if (QMessageBox* box = errors_.openMessageBox()) box->close();
    const int32_t rowsBefore = control().ListItems()->Count();
    const std::string missing = folder_.pathOf("missing");
    QSignalSpy reported(&errors_, &RunTimeErrorReport::reported);
    type(QStringLiteral("Path"), QString::fromStdString(missing));
    ASSERT_EQ(reported.count(), 1);
    EXPECT_EQ(reported.at(0).at(0).toInt(), 76);
    if (QMessageBox* box = errors_.openMessageBox()) box->close();
    EXPECT_EQ(control().ListItems()->Count(), rowsBefore);
    EXPECT_EQ(toDisplayUtf8(control().Path()), missing);
    EXPECT_EQ(sheet().valueText(QStringLiteral("Path")).toStdString(), missing);
    EXPECT_TRUE(designer_.isModified());
    EXPECT_TRUE(designer_.windowTitle().contains(QStringLiteral("[*]")));

    ASSERT_TRUE(designer_.save());
    EXPECT_FALSE(designer_.isModified());
    FormFile saved;
    FormFile::read(decodeFileName(folder_.pathOf("form1.json")), saved);
    EXPECT_EQ(saved.findControl(u"Tessaview1")->properties.ReadProperty(u"Path", {}),
              Variant(decodeFileName(missing)));

    // Back to the folder it was saved with: nothing to save.
    type(QStringLiteral("Path"), QString::fromStdString(folder_.path()));
    EXPECT_TRUE(designer_.isModified());
    type(QStringLiteral("Path"), QString::fromStdString(missing));
    if (QMessageBox* box = errors_.openMessageBox()) box->close();
    EXPECT_FALSE(designer_.isModified());
  }
}

TEST_F(DesignerTest, EveryMembersDescriptionIsItsMemberTableTextInEitherOrder) {
  opened();
  const std::vector<MemberInfo>& members = Tessaview::classTypeInfo().members();
  QStringList tableOrder;
  for (const MemberInfo& member : members) tableOrder << QString::fromStdU16String(member.name);
  // Then the container's: the control's place and size on the form.
  tableOrder << PropertySheet::placementMembers();
  EXPECT_EQ(sheet().memberNames(), tableOrder);

  QTest::mouseClick(&sheet().alphabeticalButton(), Qt::LeftButton);
  QStringList sorted = tableOrder;
  std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  EXPECT_EQ(sheet().memberNames(), sorted);

  QTableWidget& table = sheet().table();
  for (const MemberInfo& member : members) {
    const QString name = QString::fromStdU16String(member.name);
    SCOPED_TRACE(name.toStdString());
    const int row = sheet().rowOf(name);
    table.scrollToItem(table.item(row, 0));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                      table.visualItemRect(table.item(row, 0)).center());
    EXPECT_EQ(sheet().selectedMember(), name);
    EXPECT_EQ(sheet().descriptionText(), QString::fromStdU16String(member.description));
  }
  // Read-only members and methods are greyed.
  for (const char* greyed : {"ColumnHeaders", "ListItems", "Refresh", "GetExtension"}) {
    EXPECT_FALSE(sheet().editor(QString::fromLatin1(greyed))->isEnabled()) << greyed;
  }
  EXPECT_TRUE(sheet().editor(QStringLiteral("Path"))->isEnabled());

  QTest::mouseClick(&sheet().tableOrderButton(), Qt::LeftButton);
  EXPECT_EQ(sheet().memberNames(), tableOrder);
}

TEST_F(DesignerTest, AResizeByHandleSavesTheExtentsInHimetricAndRunsUserControlResize) {
  opened();
  SelectionFrame& frame = designer_.surface().selectionFrame();
  const QRect before = site().geometry();
  const QPoint handle = frame.handleCentre(SelectionFrame::BottomRight);
  QTest::mousePress(&frame, Qt::LeftButton, {}, handle);
  QTest::mouseMove(&frame, handle + QPoint(15, 8));
  QTest::mouseMove(&frame, handle + QPoint(30, 16));
  QTest::mouseRelease(&frame, Qt::LeftButton, {}, handle + QPoint(30, 16));
  EXPECT_EQ(site().geometry(), before.adjusted(0, 0, 30, 16));
  EXPECT_TRUE(designer_.isModified());
  // UserControl_Resize ran: the list covers the resized surface.
  EXPECT_EQ(control().listView().Width(), static_cast<float>(before.width() + 30));
  EXPECT_EQ(control().listView().Height(), static_cast<float>(before.height() + 16));

  // The edges that moved are measured anew; the left and top keep their twips.
  const int dpi = designer_.surface().host().logicalDpiX();
  const auto twips = [dpi](int pixels) {
    return static_cast<int32_t>(std::lround(pixels * 1440.0 / dpi));
  };
  const int32_t width = twips(before.width() + 30);
  const int32_t height = twips(before.height() + 16);
  ASSERT_TRUE(designer_.save());
  FormFile saved;
  FormFile::read(decodeFileName(folder_.pathOf("form1.json")), saved);
  const FormControl& placed = *saved.findControl(u"Tessaview1");
  EXPECT_EQ(placed.bounds, (TwipsRect{2400, 360, width, height}));
  EXPECT_EQ(placed.properties.ReadProperty(u"_extentx", {}),
            Variant(static_cast<int32_t>(std::lround(width * 2540.0 / 1440.0))));
  EXPECT_EQ(placed.properties.ReadProperty(u"_extenty", {}),
            Variant(static_cast<int32_t>(std::lround(height * 2540.0 / 1440.0))));
  if (dpi == 96) {
    EXPECT_EQ(width, 6225);  // 415 pixels
    EXPECT_EQ(placed.properties.ReadProperty(u"_extentx", {}), Variant(int32_t{10980}));
  }

  // Dragging the band between the handles moves the control; its size stays.
  const QRect sized = site().geometry();
  const QPoint band = frame.handleCentre(SelectionFrame::Top) + QPoint(20, 0);
  QTest::mousePress(&frame, Qt::LeftButton, {}, band);
  QTest::mouseMove(&frame, band + QPoint(-16, 8));
  QTest::mouseRelease(&frame, Qt::LeftButton, {}, band + QPoint(-16, 8));
  EXPECT_EQ(site().geometry(), sized.translated(-16, 8));
  const FormControl& dragged = *designer_.surface().form().findControl(u"Tessaview1");
  EXPECT_EQ(dragged.bounds,
            (TwipsRect{twips(sized.x() - 16), twips(sized.y() + 8), width, height}));
  designer_.revert();
  ASSERT_EQ(designer_.surface().form().findControl(u"Tessaview1")->bounds, placed.bounds);

  // The arrow keys on the frame move the control by one grid step.
  SelectionFrame& reverted = designer_.surface().selectionFrame();
  reverted.setFocus();
  QTest::keyClick(&reverted, Qt::Key_Right);
  QTest::keyClick(&reverted, Qt::Key_Down);
  const FormControl& moved = *designer_.surface().form().findControl(u"Tessaview1");
  EXPECT_EQ(moved.bounds.left, 2400 + DesignSurface::kGridTwips);
  EXPECT_EQ(moved.bounds.top, 360 + DesignSurface::kGridTwips);
  EXPECT_EQ(moved.bounds.width, width);
}

// Form1 with Tessaview1's bounds changed; its extents and font as they were.
void rewriteTessaview1(const std::string& fileName, const TwipsRect& bounds,
                       const PropertyBag* savedSet = nullptr) {
  FormFile form;
  FormFile::read(decodeFileName(fileName), form);
  FormControl& tessaview1 = *form.findControl(u"Tessaview1");
  tessaview1.bounds = bounds;
  if (savedSet != nullptr) tessaview1.properties = *savedSet;
  form.write(decodeFileName(fileName));
}

TEST_F(DesignerTest, AControlSizedByItsExtentsIsDesignedSavedAndRunAtThatSize) {
  // Bounds of 5775 x 4215 twips, extents of 3015 x 2400 twips: the extents size the control.
  PropertyBag savedSet;
  savedSet.setEntry(u"_extentx", int32_t{5318});
  savedSet.setEntry(u"_extenty", int32_t{4233});
  rewriteTessaview1(folder_.pathOf("form1.json"), {2400, 360, 5775, 4215}, &savedSet);
  opened();
  const int dpi = designer_.surface().host().logicalDpiX();
  const auto pixels = [dpi](int32_t twips) { return FormHost::pixelsFromTwips(twips, dpi); };
  EXPECT_EQ(site().size(), QSize(pixels(3015), pixels(2400)));
  EXPECT_EQ(designer_.surface().form().findControl(u"Tessaview1")->bounds,
            (TwipsRect{2400, 360, 3015, 2400}));
  EXPECT_FALSE(designer_.isModified());

  // Saved and read back: bounds and extents agree, and run mode shows the same size.
  ASSERT_TRUE(designer_.save());
  FormFile saved;
  FormFile::read(decodeFileName(folder_.pathOf("form1.json")), saved);
  EXPECT_EQ(saved.findControl(u"Tessaview1")->bounds, (TwipsRect{2400, 360, 3015, 2400}));
  EXPECT_EQ(describe(saved.findControl(u"Tessaview1")->properties),
            "_extentx=int32:5318 _extenty=int32:4233");
  {
    RunTimeErrorReport runErrors;
    demo::Form1 form1(saved, runErrors);
    EXPECT_EQ(form1.window().controlSite(u"Tessaview1").size(), site().size());
  }

  // Resized in the designer, saved, run: the new size, from the extents written for it.
  const QRect resized = site().geometry().adjusted(0, 0, 45, -30);
  designer_.surface().place(QStringLiteral("Tessaview1"), resized);
  ASSERT_TRUE(designer_.save());
  FormFile resave;
  FormFile::read(decodeFileName(folder_.pathOf("form1.json")), resave);
  FormControl& placed = *resave.findControl(u"Tessaview1");
  EXPECT_EQ(placed.properties.ReadProperty(u"_extentx", {}),
            Variant(saved_set::himetricFromTwips(placed.bounds.width)));
  placed.bounds.width = 1;  // the extents alone give the size
  placed.bounds.height = 1;
  RunTimeErrorReport runErrors;
  demo::Form1 form1(resave, runErrors);
  EXPECT_EQ(form1.window().controlSite(u"Tessaview1").size(), resized.size());
}

#ifdef TESSAVIEW_LIST_PROGRAM
// One saved-set policy: the command-line tool and the designer, each given the same form and
// leaving the control as it read it, save the same bytes: entries spelt and ordered as the file
// had them or not, extents that disagree with the bounds, an entry neither knows.
TEST_F(DesignerTest, TheToolAndTheDesignerSaveTheSameStateAsTheSameFile) {
  const std::string folder = folder_.path();
  FormFile form;
  FormFile::read(decodeFileName(folder_.pathOf("form1.json")), form);
  PropertyBag savedSet;
  savedSet.setEntry(u"multiselect", Variant(true));
  savedSet.setEntry(u"Colour", Variant(u"kept as it was"));
  savedSet.setEntry(u"_EXTENTY", Variant(int32_t{4233}));
  savedSet.setEntry(u"PATH", Variant(decodeFileName(folder)));
  savedSet.setEntry(u"font", form.findControl(u"Tessaview1")->properties.ReadProperty(u"Font", {}));
  savedSet.setEntry(u"pattern", Variant(u"*.txt;*.exe"));
  savedSet.setEntry(u"BorderStyle", Variant(int16_t{1}));  // the default: the control leaves it out
  rewriteTessaview1(folder_.pathOf("form1.json"), {2400, 360, 5775, 4215}, &savedSet);

  const QString byTool = QString::fromStdString(folder_.pathOf("tool.json"));
  QProcess tool;
  tool.start(QStringLiteral(TESSAVIEW_LIST_PROGRAM),
             {QStringLiteral("--form"), formFile_, QStringLiteral("--save-form"), byTool,
              QString::fromStdString(folder)});
  ASSERT_TRUE(tool.waitForFinished(60000));
  ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

  const QString byDesigner = QString::fromStdString(folder_.pathOf("designer.json"));
  opened();
  ASSERT_TRUE(designer_.saveAs(byDesigner));

  const auto bytesOf = [](const QString& fileName) {
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
    return file.readAll();
  };
  const QByteArray saved = bytesOf(byDesigner);
  EXPECT_EQ(bytesOf(byTool), saved);
  FormFile read;
  FormFile::parse(saved.toStdString(), read);
  EXPECT_EQ(read.findControl(u"Tessaview1")->bounds, (TwipsRect{2400, 360, 5775, 2400}));
  EXPECT_EQ(describe(read.findControl(u"Tessaview1")->properties),
            "_extentx=int32:10186 _EXTENTY=int32:4233 font=font:ＭＳ Ｐゴシック/9.000000 "
            "multiselect=bool:true pattern=text:*.txt;*.exe PATH=text:" +
                folder + " Colour=text:kept as it was");
}
#endif

TEST_F(DesignerTest, AMoveBeyondTheTwipsOfAFormIsOverflowAndChangesNothing) {
  const TwipsRect farRight{std::numeric_limits<int32_t>::max() - 60, 360, 5775, 4215};
  rewriteTessaview1(folder_.pathOf("form1.json"), farRight);
  opened();
  const QRect where = site().geometry();
  SelectionFrame& frame = designer_.surface().selectionFrame();
  frame.setFocus();
  QSignalSpy reported(&errors_, &RunTimeErrorReport::reported);
  QTest::keyClick(&frame, Qt::Key_Right);
  ASSERT_EQ(reported.count(), 1);
  EXPECT_EQ(reported.at(0).at(0).toInt(), 6);
  if (QMessageBox* box = errors_.openMessageBox()) box->close();
  EXPECT_EQ(designer_.surface().form().findControl(u"Tessaview1")->bounds, farRight);
  EXPECT_EQ(site().geometry(), where);
  EXPECT_FALSE(designer_.isModified());

  // A place whose twips do not fit: the same.
  try {
    designer_.surface().place(QStringLiteral("Tessaview1"), where.translated(1'000'000, 0));
    ADD_FAILURE() << "a place beyond the twips of a form was taken";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), 6);
  }
  EXPECT_EQ(designer_.surface().form().findControl(u"Tessaview1")->bounds, farRight);
  EXPECT_EQ(site().geometry(), where);

  frame.setFocus();
  QTest::keyClick(&frame, Qt::Key_Left);
  EXPECT_EQ(designer_.surface().form().findControl(u"Tessaview1")->bounds.left,
            farRight.left - DesignSurface::kGridTwips);
  EXPECT_TRUE(designer_.isModified());
}

TEST_F(DesignerTest, TheControlsEventsAtDesignTimeGoToTheEventLog) {
  opened();
  ListViewWidget& list = site().listViewWidget();
  QSignalSpy logged(&designer_.eventLog(), &EventLog::eventLogged);
  const QPoint inRows = list.visualRect(list.model()->index(0, 0)).center();
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, inRows);
  QStringList lines;
  for (const QList<QVariant>& line : logged) lines << line.at(0).toString();
  const QString all = lines.join(u'\n');
  // The arguments as passed: x and y from the list's corner, as the control raises them.
  const QPoint fromCorner = list.viewport()->mapTo(&list, inRows);
  EXPECT_TRUE(all.contains(QStringLiteral("MouseDown (6): Button=1, Shift=0, x=%1, y=%2")
                               .arg(fromCorner.x())
                               .arg(fromCorner.y())))
      << all.toStdString();
  EXPECT_TRUE(all.contains(QStringLiteral("MouseUp (8): Button=1")));
  EXPECT_TRUE(all.contains(QStringLiteral("Click (1)")));
  EXPECT_FALSE(designer_.isModified());
}

TEST_F(DesignerTest, RevertReadsTheFileAgainAndClosingWithChangesAsks) {
  opened();
  type(QStringLiteral("Pattern"), QStringLiteral("*.exe"));
  ASSERT_TRUE(designer_.isModified());
  // Revert with changes asks; Cancel keeps them.
  designer_.revertAction().trigger();
  QMessageBox* revertQuestion = designer_.revertQuestion();
  ASSERT_NE(revertQuestion, nullptr);
  QTest::mouseClick(revertQuestion->button(QMessageBox::Cancel), Qt::LeftButton);
  QTRY_VERIFY(designer_.revertQuestion() == nullptr);
  EXPECT_TRUE(designer_.isModified());
  EXPECT_EQ(control().Pattern(), u"*.exe");
  // Discard reverts.
  designer_.revertAction().trigger();
  revertQuestion = designer_.revertQuestion();
  ASSERT_NE(revertQuestion, nullptr);
  QTest::mouseClick(revertQuestion->button(QMessageBox::Discard), Qt::LeftButton);
  QTRY_VERIFY(!designer_.isModified());
  EXPECT_EQ(control().Pattern(), u"*.*");
  EXPECT_EQ(sheet().valueText(QStringLiteral("Pattern")), QStringLiteral("*.*"));
  // Without changes it does not ask.
  designer_.revertAction().trigger();
  EXPECT_EQ(designer_.revertQuestion(), nullptr);

  type(QStringLiteral("Pattern"), QStringLiteral("*.exe"));
  EXPECT_FALSE(designer_.close());
  QMessageBox* question = designer_.closeQuestion();
  ASSERT_NE(question, nullptr);
  QTest::mouseClick(question->button(QMessageBox::Cancel), Qt::LeftButton);
  EXPECT_TRUE(designer_.isVisible());
  EXPECT_TRUE(designer_.isModified());

  EXPECT_FALSE(designer_.close());
  question = designer_.closeQuestion();
  ASSERT_NE(question, nullptr);
  QTest::mouseClick(question->button(QMessageBox::Discard), Qt::LeftButton);
  QTRY_VERIFY(!designer_.isVisible());
  // Discarded: the file is as it was.
  FormFile saved;
  FormFile::read(decodeFileName(folder_.pathOf("form1.json")), saved);
  EXPECT_FALSE(saved.findControl(u"Tessaview1")->properties.contains(u"Pattern"));
}

TEST_F(DesignerTest, RunSavesAndStartsTheFormFromItsFile) {
  opened();
  type(QStringLiteral("Pattern"), QStringLiteral("*.exe"));
  QString started;
  designer_.setRunner([&](const QString& file) { started = file; });
  designer_.runAction().trigger();
  EXPECT_EQ(started, formFile_);
  EXPECT_FALSE(designer_.isModified());
  FormFile saved;
  FormFile::read(decodeFileName(folder_.pathOf("form1.json")), saved);
  EXPECT_EQ(saved.findControl(u"Tessaview1")->properties.ReadProperty(u"Pattern", {}),
            Variant(u"*.exe"));
}

// A run that cannot start its program is a run-time error of the designer, told by number; the
// form stays saved.
TEST_F(DesignerTest, ARunThatCannotStartItsProgramIsARunTimeError) {
  opened();
  type(QStringLiteral("Pattern"), QStringLiteral("*.exe"));
  designer_.setRunner([](const QString& file) {
    throw RuntimeError(error::PathFileAccessError, "/gone/tessaview-demo: " + file.toStdString());
  });
  QSignalSpy reported(&errors_, &RunTimeErrorReport::reported);
  designer_.runAction().trigger();
  ASSERT_EQ(reported.count(), 1);
  EXPECT_EQ(reported[0][0].toInt(), error::PathFileAccessError);
  if (QMessageBox* box = errors_.openMessageBox()) box->close();
  EXPECT_FALSE(designer_.isModified());
  EXPECT_TRUE(designer_.isVisible());
}

TEST_F(DesignerTest, TheProgramWritesAScreenshotOfTheDesigner) {
  const QString shot = QString::fromStdString(folder_.pathOf("designer.png"));
  QProcess program;
  // As scripts/run passes it: its own --screenshot first, then the user's "-- --design".
  program.start(
      QStringLiteral(TESSAVIEW_DEMO_PROGRAM),
      {QStringLiteral("--screenshot"), shot, QStringLiteral("--"), QStringLiteral("--design")});
  ASSERT_TRUE(program.waitForFinished(60000));
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
  const QImage image(shot);
  ASSERT_FALSE(image.isNull());
  EXPECT_GE(image.width(), 800);
  EXPECT_GE(image.height(), 500);

  // What it shows, in process: the form, the sheet with its rows, and a description.
  opened();
  EXPECT_TRUE(designer_.surface().host().isVisible());
  EXPECT_TRUE(sheet().isVisible());
  EXPECT_EQ(sheet().selectedMember(), QStringLiteral("BackColor"));
  EXPECT_FALSE(sheet().descriptionText().isEmpty());
  EXPECT_TRUE(sheet().findChild<QLabel*>(QStringLiteral("description"))->isVisible());
}

}  // namespace
}  // namespace tessaview
