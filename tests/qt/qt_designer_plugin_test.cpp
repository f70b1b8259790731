// The Qt Designer plugin as Qt Designer loads it (QPluginLoader on the built module), and a form
// made with it: a .ui file that uses tessaview::TessaviewWidget, compiled by uic and run.
#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QPluginLoader>
#include <QWidget>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <memory>

#include "tessaview/qt/tessaview_widget.hpp"
#include "tests/support/temp_folder.hpp"
#include "ui_qt_designer_plugin_form.h"

namespace tessaview {
namespace {

TEST(DesignerPlugin, OffersTessaviewWidgetWithItsHeaderAndProperties) {
  QPluginLoader loader(QStringLiteral(TESSAVIEW_DESIGNER_PLUGIN));
  QObject* instance = loader.instance();
  ASSERT_NE(instance, nullptr) << loader.errorString().toStdString();
  EXPECT_EQ(loader.metaData().value(QStringLiteral("IID")).toString(),
            QStringLiteral("org.qt-project.Qt.QDesignerCustomWidgetInterface"));
  auto* widgetInterface = qobject_cast<QDesignerCustomWidgetInterface*>(instance);
  ASSERT_NE(widgetInterface, nullptr);
  EXPECT_EQ(widgetInterface->name(), QStringLiteral("tessaview::TessaviewWidget"));
  EXPECT_EQ(widgetInterface->group(), QStringLiteral("Tessaview"));
  EXPECT_EQ(widgetInterface->includeFile(), QStringLiteral("tessaview/qt/tessaview_widget.hpp"));
  EXPECT_FALSE(widgetInterface->isContainer());
  EXPECT_FALSE(widgetInterface->toolTip().isEmpty());

  // What the widget box places: a widget of that class, named, with its default pattern.
  const QString dom = widgetInterface->domXml();
  EXPECT_TRUE(
      dom.contains(QStringLiteral("<widget class=\"tessaview::TessaviewWidget\" name=\"files\">")))
      << dom.toStdString();

  widgetInterface->initialize(nullptr);
  EXPECT_TRUE(widgetInterface->isInitialized());
  QWidget parent;
  std::unique_ptr<QWidget> created(widgetInterface->createWidget(&parent));
  // The module holds its own copy of the libraries where they are static, so the widget is
  // known by its class's name, as the designer knows it.
  ASSERT_NE(created, nullptr);
  const QMetaObject& type = *created->metaObject();
  EXPECT_STREQ(type.className(), "tessaview::TessaviewWidget");
  // The property editor shows the widget's properties, read and written through the control.
  for (const char* name : {"path", "pattern", "multiSelection", "watching"}) {
    const int index = type.indexOfProperty(name);
    ASSERT_GE(index, 0) << name;
    const QMetaProperty property = type.property(index);
    EXPECT_TRUE(property.isWritable() && property.isDesignable()) << name;
  }
  EXPECT_EQ(created->property("pattern").toString(), QStringLiteral("*.*"));
  ASSERT_TRUE(created->setProperty("multiSelection", true));
  EXPECT_TRUE(created->property("multiSelection").toBool());
}

TEST(DesignerPlugin, AFormMadeWithTheWidgetCompilesWithUicAndRuns) {
  test::TempFolder folder;
  folder.addFile("notes.txt", 3);
  folder.addFile("image.png", 4);
  QWidget window;
  Ui::FilesForm form;
  form.setupUi(&window);
  EXPECT_EQ(form.files->pattern(), QStringLiteral("*.txt"));
  EXPECT_TRUE(form.files->multiSelection());
  form.files->setPath(QString::fromStdString(folder.path()));
  ASSERT_EQ(form.files->rowCount(), 1);
  EXPECT_EQ(form.files->filePath(0), QString::fromStdString(folder.pathOf("notes.txt")));
}

}  // namespace
}  // namespace tessaview
