/*
 * Builds a dialog that holds one colour code and offers two ways to change it: a row of the system
 * colour list, or a separate colour dialog. The row handler and setColour() both write colour_ and
 * then refresh the label through showColour(), so the label follows the code. The code changes as
 * soon as a row becomes current, before OK, and Cancel does not put the earlier one back, so a
 * caller has to look at the dialog's result before using colour().
 */
#include "tessaview/forms/designer/colour_picker.hpp"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "tessaview/qt/colour_code.hpp"

namespace tessaview {
namespace {

constexpr uint32_t kSystemColourFlag = 0x80000000u;
constexpr int kNumberRole = Qt::UserRole;

// A code that yields no colour gets a transparent square, so its row still lines up with the
// others.
QIcon swatch(int32_t colour, const QPalette& palette) {
  QPixmap pixmap(16, 16);
  pixmap.fill(colourFromCode(colour, palette).value_or(QColor(Qt::transparent)));
  return QIcon(pixmap);
}

// Red goes in the lowest byte and alpha is dropped: red 0, green 128, blue 255 gives 0x00FF8000.
int32_t codeFromQColor(const QColor& colour) {
  return static_cast<int32_t>(static_cast<uint32_t>(colour.red()) |
                              static_cast<uint32_t>(colour.green()) << 8 |
                              static_cast<uint32_t>(colour.blue()) << 16);
}

}  // namespace

const std::vector<ColourPicker::SystemColour>& ColourPicker::systemColours() {
  static const std::vector<SystemColour> colours = {
      {0, "Scroll bars"},
      {1, "Desktop"},
      {2, "Active title bar"},
      {3, "Inactive title bar"},
      {4, "Menu bar"},
      {5, "Window background"},
      {6, "Window frame"},
      {7, "Menu text"},
      {8, "Window text"},
      {9, "Active title bar text"},
      {10, "Active border"},
      {11, "Inactive border"},
      {12, "Application workspace"},
      {13, "Highlight"},
      {14, "Highlighted text"},
      {15, "Button face"},
      {16, "Button shadow"},
      {17, "Disabled text"},
      {18, "Button text"},
      {19, "Inactive title bar text"},
      {20, "Button highlight"},
      {21, "Button dark shadow"},
      {22, "Button light shadow"},
      {23, "Tooltip text"},
      {24, "Tooltip background"},
      {26, "Hot-tracked item"},
      {27, "Active title bar gradient"},
      {28, "Inactive title bar gradient"},
      {29, "Menu highlight"},
      {30, "Menu bar background"},
  };
  return colours;
}

// The cast to unsigned keeps a system colour, negative as int32_t, from being written with a minus
// sign. Only the digits are upper-cased, so the "0x" stays as it is.
QString ColourPicker::colourText(int32_t colour) {
  return QStringLiteral("0x") +
         QString::number(static_cast<uint32_t>(colour), 16).rightJustified(8, u'0').toUpper();
}

ColourPicker::ColourPicker(int32_t current, QWidget* parent)
    : QDialog(parent), colour_(current), list_(new QListWidget(this)), chosen_(new QLabel(this)) {
  setWindowTitle(tr("Colour"));
  for (const SystemColour& system : systemColours()) {
    const int32_t value = systemColour(system.number);
    auto* entry =
        new QListWidgetItem(swatch(value, palette()),
                            QStringLiteral("%1  %2").arg(colourText(value), tr(system.use)), list_);
    // The numbering skips 25, so a row's index is not its colour number: 26 sits in row 25.
    entry->setData(kNumberRole, system.number);
  }
  connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* entry) {
    if (entry != nullptr) {
      colour_ = systemColour(entry->data(kNumberRole).toInt());
      showColour();
    }
  });
  connect(list_, &QListWidget::itemActivated, this, &QDialog::accept);

  auto* other = new QPushButton(tr("Other colour..."), this);
  connect(other, &QPushButton::clicked, this, &ColourPicker::chooseOtherColour);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* chosenRow = new QHBoxLayout;
  chosenRow->addWidget(chosen_, 1);
  chosenRow->addWidget(other);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("System colours:"), this));
  layout->addWidget(list_, 1);
  layout->addLayout(chosenRow);
  layout->addWidget(buttons);
  // Comes last because it searches the filled list and writes to the label.
  setColour(current);
}

void ColourPicker::setColour(int32_t colour) {
  colour_ = colour;
  const auto value = static_cast<uint32_t>(colour);
  // Without this, moving the current row here would run the handler that sets colour_ from the
  // list.
  const QSignalBlocker quiet(list_);
  list_->setCurrentItem(nullptr);
  // A system number that is not listed, such as 0x80000019 (25), leaves no row current, but
  // colour_ keeps it.
  if ((value & 0xFF000000u) == kSystemColourFlag) {
    for (int row = 0; row < list_->count(); ++row) {
      if (static_cast<uint32_t>(list_->item(row)->data(kNumberRole).toInt()) ==
          (value & 0x00FFFFFFu)) {
        list_->setCurrentRow(row);
      }
    }
  }
  showColour();
}

void ColourPicker::chooseOtherColour() {
  const QColor start = colourFromCode(colour_, palette()).value_or(QColor(Qt::white));
  const QColor picked =
      QColorDialog::getColor(start, this, tr("Other colour"), QColorDialog::DontUseNativeDialog);
  // A cancelled dialog returns an invalid colour, and the code stays. An accepted one is stored as
  // plain RGB, even if it started from a system colour, so no row remains current.
  if (picked.isValid()) setColour(codeFromQColor(picked));
}

void ColourPicker::showColour() { chosen_->setText(tr("Chosen: %1").arg(colourText(colour_))); }

}  // namespace tessaview
