#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <vector>

#include "tessaview/tessaview_forms_export.hpp"

class QListWidget;
class QLabel;

namespace tessaview {

// Picks a colour code: one of the system colours, listed by number (0x80000000 + n) with what
// each is for, or any other colour through the colour dialog (written 0x00BBGGRR).
class TESSAVIEW_FORMS_EXPORT ColourPicker : public QDialog {
  Q_OBJECT

 public:
  ColourPicker(int32_t current, QWidget* parent = nullptr);

  int32_t colour() const { return colour_; }
  void setColour(int32_t colour);

  // "0x80000005" for a system colour, "0x00FF8000" for another.
  static QString colourText(int32_t colour);
  // The system colours the platform defines, in their numbering, and what each is for.
  struct SystemColour {
    int number;
    const char* use;
  };
  static const std::vector<SystemColour>& systemColours();
  static int32_t systemColour(int number) { return static_cast<int32_t>(0x80000000u + number); }

  QListWidget& systemColourList() const { return *list_; }

 private:
  void chooseOtherColour();
  void showColour();

  int32_t colour_;
  QListWidget* list_;
  QLabel* chosen_;
};

}  // namespace tessaview
