// The directory list box over a real folder tree:
//
//   folder/
//     Beta/
//     alpha/
//       inner/
//     link-to-alpha -> alpha
//     <0xFF>bytes/      a name that is not UTF-8
//     file.txt          a file: never shown
#include "tessaview/qt/directory_list_box.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTextLayout>
#include <QToolTip>
#include <string>
#include <vector>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/qt/run_time_error_report.hpp"
#include "tests/support/dark_application_palette.hpp"
#include "tests/support/temp_folder.hpp"

namespace tessaview {
namespace {

// A double-click as the platform delivers it: press, release, double-click press, release.
void doubleClick(QTreeWidget& box, QTreeWidgetItem* entry) {
  const QPoint centre = box.visualItemRect(entry).center();
  QTest::mouseClick(box.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
  QTest::mouseDClick(box.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
  QTest::mouseRelease(box.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

class DirectoryListBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.addFolder("Beta");
    folder_.addFolder("alpha");
    folder_.addFolder("alpha/inner");
    folder_.addLink("link-to-alpha", "alpha");
    folder_.addFolder(
        "\xff"
        "bytes");
    folder_.addFile("file.txt");
    box_.resize(200, 300);
    box_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box_));
    box_.setPath(root());
  }

  std::u16string root() const { return decodeFileName(folder_.path()); }

  // The entries as shown, each as its text, "|" between them, from the top.
  std::string entries() const {
    std::string texts;
    for (QTreeWidgetItemIterator it(const_cast<DirectoryListBox*>(&box_)); *it; ++it) {
      texts += (texts.empty() ? "" : "|") + toDisplayUtf8((*it)->text(0).toStdU16String());
    }
    return texts;
  }

  // The names of the entries beneath the current folder.
  std::string subfolders() const {
    std::string names;
    QTreeWidgetItem* current = box_.currentFolderEntry();
    for (int i = 0; i < current->childCount(); ++i) {
      names += (i > 0 ? "|" : "") + toDisplayUtf8(current->child(i)->text(0).toStdU16String());
    }
    return names;
  }

  QTreeWidgetItem* subfolderEntry(const QString& name) const {
    QTreeWidgetItem* current = box_.currentFolderEntry();
    for (int i = 0; i < current->childCount(); ++i) {
      if (current->child(i)->text(0) == name) return current->child(i);
    }
    return nullptr;
  }

  // The tooltip shown after a help event over an entry, "" for none.
  QString toolTipOver(QTreeWidgetItem* entry) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->inherits("QTipLabel")) window->hide();  // one told to hide goes only later
    }
    const QPoint at = box_.visualItemRect(entry).center();
    QHelpEvent help(QEvent::ToolTip, at, box_.viewport()->mapToGlobal(at));
    QApplication::sendEvent(box_.viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  }

  test::TempFolder folder_;
  RunTimeErrorReport errors_;
  DirectoryListBox box_{nullptr, &errors_};
};

TEST_F(DirectoryListBoxTest, ShowsThePathFromTheRootDownAndTheSubfoldersBeneath) {
  std::string chain = "/";
  for (const std::u16string& name : {root()}) {
    std::u16string_view rest = name;
    while (!rest.empty()) {
      rest.remove_prefix(1);
      const auto slash = rest.find(u'/');
      chain += "|" + toDisplayUtf8(rest.substr(0, slash));
      rest = slash == std::u16string_view::npos ? std::u16string_view() : rest.substr(slash);
    }
  }
  // A byte that is not UTF-8 is shown as its escape.
  EXPECT_EQ(entries(), chain + "|alpha|Beta|link-to-alpha|\\xFFbytes");
  EXPECT_EQ(box_.currentItem(), box_.currentFolderEntry());
  EXPECT_EQ(DirectoryListBox::folderOf(*box_.currentFolderEntry()), root());
  EXPECT_FALSE(box_.currentFolderEntry()->icon(0).isNull());
}

TEST_F(DirectoryListBoxTest, ADoubleClickEntersTheFolderAndChangeSeesTheNewPath) {
  std::vector<std::u16string> pathsSeen;
  QObject::connect(&box_, &DirectoryListBox::Change, [&] { pathsSeen.push_back(box_.Path()); });
  QTreeWidgetItem* alpha = subfolderEntry(QStringLiteral("alpha"));
  ASSERT_NE(alpha, nullptr);
  doubleClick(box_, alpha);
  ASSERT_EQ(pathsSeen.size(), 1u);
  EXPECT_EQ(pathsSeen[0], root() + u"/alpha");
  EXPECT_EQ(box_.Path(), root() + u"/alpha");
  EXPECT_EQ(subfolders(), "inner");

  // The entry of a folder above goes back up.
  QTreeWidgetItem* parent = box_.currentFolderEntry()->parent();
  doubleClick(box_, parent);
  EXPECT_EQ(box_.Path(), root());
  EXPECT_EQ(pathsSeen.size(), 2u);
}

TEST_F(DirectoryListBoxTest, ArrowKeysMoveAndEnterEntersTheFolder) {
  QSignalSpy changes(&box_, &DirectoryListBox::Change);
  box_.setFocus();
  QTest::keyClick(&box_, Qt::Key_Down);
  QTest::keyClick(&box_, Qt::Key_Down);
  EXPECT_EQ(box_.currentItem()->text(0), QStringLiteral("Beta"));
  EXPECT_EQ(changes.count(), 0);  // moving is not changing folder
  QTest::keyClick(&box_, Qt::Key_Return);
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(box_.Path(), root() + u"/Beta");
  EXPECT_EQ(subfolders(), "");
}

TEST_F(DirectoryListBoxTest, SetPathResolvesNamesAndRefusesWhatIsNoFolder) {
  QSignalSpy changes(&box_, &DirectoryListBox::Change);
  box_.setPath(u"alpha/./inner/..");
  EXPECT_EQ(box_.Path(), root() + u"/alpha");
  box_.setPath(u"..");
  EXPECT_EQ(box_.Path(), root());
  EXPECT_EQ(changes.count(), 2);

  box_.setPath(root() + u"/");  // the same folder: no change
  EXPECT_EQ(changes.count(), 2);

  const std::u16string notFolders[] = {u"file.txt", u"missing", root() + u"/alpha/missing"};
  for (const std::u16string& path : notFolders) {
    try {
      box_.setPath(path);
      ADD_FAILURE() << toDisplayUtf8(path) << " was taken";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.number(), error::PathNotFound) << toDisplayUtf8(path);
    }
  }
  EXPECT_EQ(box_.Path(), root());
  EXPECT_EQ(changes.count(), 2);
}

TEST_F(DirectoryListBoxTest, AFolderLinkAndANameThatIsNotUtf8AreEnteredWithTheirExactNames) {
  QTreeWidgetItem* link = subfolderEntry(QStringLiteral("link-to-alpha"));
  ASSERT_NE(link, nullptr);
  doubleClick(box_, link);
  EXPECT_EQ(box_.Path(), root() + u"/link-to-alpha");
  EXPECT_EQ(subfolders(), "inner");

  box_.setPath(root());
  QTreeWidgetItem* bytes = box_.currentFolderEntry()->child(3);
  doubleClick(box_, bytes);
  EXPECT_EQ(encodeFileName(box_.Path()), folder_.path() +
                                             "/\xff"
                                             "bytes");
}

// A folder name that would be drawn turned around ("evil<U+202E>gpj.txt" as "eviltxt.jpg") is
// shown with the override as an escape, and entered by its exact name.
TEST_F(DirectoryListBoxTest, ANameWithABidirectionalOverrideIsShownAsItIsAndEntered) {
  folder_.addFolder(encodeFileName(u"evil\u202Egpj.txt"));
  box_.setPath(root());
  QTreeWidgetItem* entry = subfolderEntry(QStringLiteral(u"evil\\u202Egpj.txt"));
  ASSERT_NE(entry, nullptr) << subfolders();
  doubleClick(box_, entry);
  EXPECT_EQ(box_.Path(), root() + u"/evil\u202Egpj.txt");
}

TEST_F(DirectoryListBoxTest, AFolderThatCannotBeReadShowsNothingBeneathAndRaisesNoError) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "every folder can be read by root; run as an unprivileged user";
  folder_.addFolder("locked");
  folder_.addFolder("locked/hidden");
  ASSERT_EQ(::chmod(folder_.pathOf("locked").c_str(), 0311), 0);  // searchable, not readable
  box_.setPath(root());                                           // lists it like any other
  QTreeWidgetItem* locked = subfolderEntry(QStringLiteral("locked"));
  ASSERT_NE(locked, nullptr);
  doubleClick(box_, locked);
  EXPECT_EQ(box_.Path(), root() + u"/locked");
  EXPECT_EQ(subfolders(), "");
}

TEST_F(DirectoryListBoxTest, BackspaceAndAltUpEnterTheParentFolder) {
  box_.setPath(root() + u"/alpha/inner");
  box_.setFocus();
  QSignalSpy changes(&box_, &DirectoryListBox::Change);
  QTest::keyClick(&box_, Qt::Key_Backspace);
  EXPECT_EQ(box_.Path(), root() + u"/alpha");
  QTest::keyClick(&box_, Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(box_.Path(), root());
  EXPECT_EQ(changes.count(), 2);
  EXPECT_EQ(box_.currentItem(), box_.currentFolderEntry());

  box_.setPath(u"/");
  QTest::keyClick(&box_, Qt::Key_Backspace);  // the root has no parent
  EXPECT_EQ(box_.Path(), u"/");
}

TEST_F(DirectoryListBoxTest, EnterOnAFolderThatNoLongerExistsReportsError76) {
  QSignalSpy reports(&errors_, &RunTimeErrorReport::reported);
  QSignalSpy changes(&box_, &DirectoryListBox::Change);
  QTreeWidgetItem* beta = subfolderEntry(QStringLiteral("Beta"));
  ASSERT_NE(beta, nullptr);
  box_.setCurrentItem(beta);
  folder_.remove("Beta");
  box_.setFocus();
  QTest::keyClick(&box_, Qt::Key_Return);
  ASSERT_EQ(reports.count(), 1);
  EXPECT_EQ(reports[0][0].toInt(), error::PathNotFound);
  ASSERT_NE(errors_.openMessageBox(), nullptr);
  errors_.openMessageBox()->close();
  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(box_.Path(), root());
  EXPECT_EQ(subfolders(), "alpha|link-to-alpha|\\xFFbytes");  // shown as it is now
}

TEST_F(DirectoryListBoxTest, FoldersCreatedOrRemovedBeneathTheShownOneAppearOrVanish) {
  folder_.addFolder("gamma");
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return subfolderEntry(QStringLiteral("gamma")) != nullptr; }, 2000));
  folder_.remove("alpha/inner");
  folder_.remove("alpha");
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return subfolderEntry(QStringLiteral("alpha")) == nullptr; }, 2000));
  // The link to alpha leads nowhere now: it is no folder either.
  EXPECT_EQ(subfolders(), "Beta|gamma|\\xFFbytes");
}

// Files made, written and removed in the shown folder leave its subfolders as they are: the
// entries stay the very entries (nothing is built again, so a folder of many subfolders does not
// hold the window up at each file written there), the current one included.
TEST_F(DirectoryListBoxTest, FilesChangingBeneathTheShownFolderLeaveItsEntriesAsTheyAre) {
  QTreeWidgetItem* const beta = subfolderEntry(QStringLiteral("Beta"));
  ASSERT_NE(beta, nullptr);
  box_.setCurrentItem(beta);
  // A mark of the test's own, which an entry built again would not carry.
  constexpr int kMark = Qt::UserRole + 100;
  beta->setData(0, kMark, true);
  folder_.addFile("new.txt", 3);
  folder_.addFile("file.txt", 5);  // written again
  folder_.remove("new.txt");
  // The box reads the folder again once the changes have settled.
  QTest::qWait(500);
  ASSERT_NE(subfolderEntry(QStringLiteral("Beta")), nullptr);
  EXPECT_TRUE(subfolderEntry(QStringLiteral("Beta"))->data(0, kMark).toBool());
  EXPECT_EQ(box_.currentItem(), subfolderEntry(QStringLiteral("Beta")));
  EXPECT_EQ(subfolders(), "alpha|Beta|link-to-alpha|\\xFFbytes");

  // A folder made there is still shown, in its place.
  folder_.addFolder("beta2");
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return subfolderEntry(QStringLiteral("beta2")) != nullptr; }, 2000));
  EXPECT_EQ(subfolders(), "alpha|Beta|beta2|link-to-alpha|\\xFFbytes");
  EXPECT_EQ(box_.currentItem()->text(0), QStringLiteral("Beta"));
}

TEST_F(DirectoryListBoxTest, WhenTheShownFolderGoesTheBoxGoesUpToTheNearestFolderLeft) {
  box_.setPath(decodeFileName(folder_.pathOf("alpha/inner")));
  QSignalSpy changes(&box_, &DirectoryListBox::Change);
  folder_.remove("alpha");
  ASSERT_TRUE(QTest::qWaitFor([&] { return box_.Path() == root(); }, 2000));
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(subfolders(), "Beta|\\xFFbytes");
  EXPECT_EQ(entries().find("alpha"), std::string::npos) << entries();
  // Watched again where it stands now.
  folder_.addFolder("gamma");
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return subfolderEntry(QStringLiteral("gamma")) != nullptr; }, 2000));
}

TEST_F(DirectoryListBoxTest, ANameWiderThanTheBoxScrollsSidewaysAndGivesATooltip) {
  const std::string longName(120, 'n');
  folder_.addFolder(longName);
  box_.setPath(root());
  QTreeWidgetItem* wide = subfolderEntry(QString::fromStdString(longName));
  QTreeWidgetItem* narrow = subfolderEntry(QStringLiteral("Beta"));
  ASSERT_NE(wide, nullptr);
  ASSERT_NE(narrow, nullptr);
  EXPECT_GT(box_.horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(toolTipOver(wide), QString::fromStdString(longName));
  EXPECT_EQ(toolTipOver(narrow), QString());
}

TEST_F(DirectoryListBoxTest, TheBoxShowsWhetherItHasTheKeyboard) {
  QWidget other;
  other.setFocusPolicy(Qt::StrongFocus);
  const auto frameColour = [&] {
    const QImage image = box_.viewport()->grab().toImage();
    return image.pixelColor(0, image.height() - 2);
  };
  box_.activateWindow();
  box_.setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return box_.hasFocus(); }));
  EXPECT_EQ(frameColour(), box_.palette().color(QPalette::Active, QPalette::Highlight));
  box_.clearFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !box_.hasFocus(); }));
  EXPECT_NE(frameColour(), box_.palette().color(QPalette::Active, QPalette::Highlight));
  // Without the keyboard its selection takes colours that differ from the active ones.
  EXPECT_NE(box_.palette().color(QPalette::Inactive, QPalette::Highlight),
            box_.palette().color(QPalette::Active, QPalette::Highlight));
}

TEST_F(DirectoryListBoxTest, TheSelectedEntrysHighlightRunsToTheEdgeOfTheBox) {
  box_.resize(400, 300);  // wider than the widest name
  QTreeWidgetItem* beta = subfolderEntry(QStringLiteral("Beta"));
  ASSERT_NE(beta, nullptr);
  QTest::mouseClick(box_.viewport(), Qt::LeftButton, Qt::NoModifier,
                    box_.visualItemRect(beta).center());
  ASSERT_TRUE(beta->isSelected());
  ASSERT_EQ(box_.currentItem(), beta);
  for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
    box_.setLayoutDirection(direction);
    const QImage image = box_.viewport()->grab().toImage();
    const double ratio = image.devicePixelRatio();
    const auto pixel = [&](int x, int y) {
      return QColor(image.pixel(static_cast<int>(x * ratio), static_cast<int>(y * ratio)));
    };
    const int cellLeft = box_.header()->sectionViewportPosition(0);
    const int cellRight = cellLeft + box_.header()->sectionSize(0);
    ASSERT_TRUE(cellLeft > 20 || cellRight + 20 < box_.viewport()->width());
    // Past the entry's cell, and inside it past its short name (the cell is as wide as the
    // widest name): the same highlight; on the row below, neither.
    const int past = direction == Qt::LeftToRight ? cellRight + 10 : cellLeft - 10;
    const int inTheCell = direction == Qt::LeftToRight ? cellRight - 4 : cellLeft + 4;
    // The entry's place (visualItemRect gives none for a layout right to left).
    const QRect entry = box_.visualRect(box_.currentIndex());
    const int y = entry.center().y();
    const int below = y + entry.height();
    EXPECT_EQ(pixel(past, y), pixel(inTheCell, y));
    EXPECT_NE(pixel(past, y), pixel(past, below));
  }
}

// A style that keeps each entry's option and each focus rectangle it is asked to draw.
class RecordingStyle : public QProxyStyle {
 public:
  RecordingStyle() : QProxyStyle(QStringLiteral("Fusion")) {}

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    if (element == CE_ItemViewItem) {
      const auto* entry = qstyleoption_cast<const QStyleOptionViewItem*>(option);
      entries.push_back({entry->text, entry->state, entry->palette.currentColorGroup()});
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_FrameFocusRect) focusRects.push_back({option->rect, option->state});
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }

  struct Entry {
    QString text;
    QStyle::State state;
    QPalette::ColorGroup colours;
  };
  mutable std::vector<Entry> entries;
  mutable std::vector<std::pair<QRect, QStyle::State>> focusRects;
};

TEST(DirectoryListBoxFocus, TheCurrentEntryShowsWhetherTheBoxHasTheKeyboard) {
  test::TempFolder folder;
  folder.addFolder("alpha");
  QWidget window;
  window.resize(300, 300);
  DirectoryListBox box(&window);
  box.setGeometry(0, 0, 200, 300);
  auto* other = new QLineEdit(&window);
  other->setGeometry(210, 0, 80, 24);
  RecordingStyle style;
  box.setStyle(&style);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  box.setPath(decodeFileName(folder.path()));
  const QString current = box.currentFolderEntry()->text(0);
  // What the style was asked to draw for the current entry in one paint, and the focus
  // rectangles of that paint.
  const auto paint = [&] {
    style.entries.clear();
    style.focusRects.clear();
    box.viewport()->repaint();
    for (const RecordingStyle::Entry& entry : style.entries) {
      if (entry.text == current) return entry;
    }
    ADD_FAILURE() << "the current entry was not drawn";
    return RecordingStyle::Entry{};
  };
  const QRect row = box.visualItemRect(box.currentFolderEntry());

  box.setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return box.hasFocus(); }));
  RecordingStyle::Entry drawn = paint();
  EXPECT_TRUE(drawn.state & QStyle::State_Selected);
  EXPECT_TRUE(drawn.state & QStyle::State_Active);
  EXPECT_EQ(drawn.colours, QPalette::Active);
  // One focus rectangle, over the whole row of the current entry.
  ASSERT_EQ(style.focusRects.size(), 1u);
  EXPECT_EQ(style.focusRects[0].first, QRect(0, row.top(), box.viewport()->width(), row.height()));
  EXPECT_TRUE(style.focusRects[0].second & QStyle::State_Item);

  // Another control of the same window has the keyboard: no focus rectangle, and the selection
  // in the inactive colours, which differ from the active ones.
  other->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
  drawn = paint();
  EXPECT_TRUE(drawn.state & QStyle::State_Selected);
  EXPECT_FALSE(drawn.state & QStyle::State_Active);
  EXPECT_EQ(drawn.colours, QPalette::Inactive);
  EXPECT_TRUE(style.focusRects.empty());
  EXPECT_NE(box.palette().color(QPalette::Inactive, QPalette::Highlight),
            box.palette().color(QPalette::Active, QPalette::Highlight));
}

// A palette the application takes after the box was made (a dark one, say) is the box's too,
// with its own muted colours for a selection without the keyboard.
TEST(DirectoryListBoxPalette, AnApplicationPaletteSetLaterIsTheBoxsToo) {
  QWidget window;
  DirectoryListBox box(&window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const test::DarkApplicationPalette dark;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return window.palette().color(QPalette::Base) == QColor(30, 30, 30); }));
  EXPECT_EQ(box.palette().color(QPalette::Active, QPalette::Base), QColor(30, 30, 30));
  EXPECT_EQ(box.palette().color(QPalette::Active, QPalette::Text), QColor(230, 230, 230));
  EXPECT_EQ(box.palette().color(QPalette::Active, QPalette::Highlight), QColor(40, 90, 160));
  EXPECT_NE(box.palette().color(QPalette::Inactive, QPalette::Highlight), QColor(40, 90, 160));
}

TEST(DirectoryListBoxDirection, InALayoutRightToLeftANameReadsInItsOwnOrder) {
  test::TempFolder folder;
  folder.addFolder(
      "\xff"
      "bytes");
  DirectoryListBox box;
  RecordingStyle style;
  box.setStyle(&style);
  box.setLayoutDirection(Qt::RightToLeft);
  box.resize(200, 300);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  box.setPath(decodeFileName(folder.path()));
  style.entries.clear();
  box.viewport()->repaint();
  QString drawn;
  for (const RecordingStyle::Entry& entry : style.entries) {
    if (entry.text.endsWith(QStringLiteral(u"\\xFFbytes"))) drawn = entry.text;
  }
  ASSERT_FALSE(drawn.isEmpty()) << "the entry was not drawn";
  // Laid out right to left as the style lays it out: the backslash before (left of) the "b".
  QTextLayout layout(drawn);
  QTextOption option;
  option.setTextDirection(Qt::RightToLeft);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(1000);
  layout.endLayout();
  EXPECT_LT(line.cursorToX(static_cast<int>(drawn.indexOf(u'\\'))),
            line.cursorToX(static_cast<int>(drawn.indexOf(u'b'))));
}

TEST(DirectoryListBox, StartsOnTheCurrentWorkingFolder) {
  char working[4096];
  ASSERT_NE(::getcwd(working, sizeof working), nullptr);
  const DirectoryListBox box;
  EXPECT_EQ(box.Path(), decodeFileName(working));
}

}  // namespace
}  // namespace tessaview
