#pragma once

#include <QApplication>
#include <QColor>
#include <QPalette>

namespace tessaview::test {

// Gives the application a dark palette (base, text and highlight in every group) for as long as
// it lives, as a user who switches the desktop's theme while the program runs would, and puts
// the palette it found back when it goes. The application hands its palette to its windows
// through the event loop, so a test waits for a window to take it.
class DarkApplicationPalette {
 public:
  DarkApplicationPalette() : before_(QApplication::palette()), dark_(before_) {
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      dark_.setColor(group, QPalette::Base, QColor(30, 30, 30));
      dark_.setColor(group, QPalette::Text, QColor(230, 230, 230));
      dark_.setColor(group, QPalette::Highlight, QColor(40, 90, 160));
      dark_.setColor(group, QPalette::HighlightedText, QColor(255, 255, 255));
    }
    QApplication::setPalette(dark_);
  }
  ~DarkApplicationPalette() { QApplication::setPalette(before_); }
  DarkApplicationPalette(const DarkApplicationPalette&) = delete;
  DarkApplicationPalette& operator=(const DarkApplicationPalette&) = delete;

  const QPalette& before() const { return before_; }
  const QPalette& dark() const { return dark_; }

 private:
  QPalette before_;
  QPalette dark_;
};

}  // namespace tessaview::test
