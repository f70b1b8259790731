#include "designer_plugin/tessaview_widget_plugin.hpp"

#include <QIcon>
#include <QStyle>
#include <QWidget>

#include "tessaview/qt/tessaview_widget.hpp"

namespace tessaview {

TessaviewWidgetPlugin::TessaviewWidgetPlugin(QObject* parent) : QObject(parent) {}

QString TessaviewWidgetPlugin::name() const { return QStringLiteral("tessaview::TessaviewWidget"); }

QString TessaviewWidgetPlugin::group() const { return QStringLiteral("Tessaview"); }

QString TessaviewWidgetPlugin::toolTip() const {
  return QStringLiteral("A folder's files that match a pattern, one row a file");
}

QString TessaviewWidgetPlugin::whatsThis() const {
  return QStringLiteral(
      "Lists the files of path that match pattern (name, extension, size, date, attribute "
      "flags), sorts by a clicked column, and with watching on follows the folder's changes.");
}

QString TessaviewWidgetPlugin::includeFile() const {
  return QStringLiteral("tessaview/qt/tessaview_widget.hpp");
}

QIcon TessaviewWidgetPlugin::icon() const { return QIcon::fromTheme(QStringLiteral("folder")); }

bool TessaviewWidgetPlugin::isContainer() const { return false; }

// Placed on a form in the designer the widget lists nothing until its path is given.
QWidget* TessaviewWidgetPlugin::createWidget(QWidget* parent) {
  return new TessaviewWidget(parent);
}

bool TessaviewWidgetPlugin::isInitialized() const { return initialized_; }

void TessaviewWidgetPlugin::initialize(QDesignerFormEditorInterface*) { initialized_ = true; }

QString TessaviewWidgetPlugin::domXml() const {
  return QStringLiteral(
      "<ui language=\"c++\">\n"
      " <widget class=\"tessaview::TessaviewWidget\" name=\"files\">\n"
      "  <property name=\"geometry\">\n"
      "   <rect><x>0</x><y>0</y><width>320</width><height>240</height></rect>\n"
      "  </property>\n"
      "  <property name=\"pattern\"><string>*.*</string></property>\n"
      " </widget>\n"
      "</ui>\n");
}

}  // namespace tessaview
