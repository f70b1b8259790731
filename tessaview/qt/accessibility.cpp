#include "tessaview/qt/accessibility.hpp"

#include <QAccessibleWidget>
#include <QTreeView>
#include <QVariant>
#include <QWidget>

#include "tessaview/qt/internal/list_accessible.hpp"

namespace tessaview {
namespace {

constexpr const char* kRoleProperty = "tessaviewAccessibleRole";

// Asked first for every class of an object's chain, most derived first: a widget that was
// given a role answers with it; everything else is left to Qt's own interfaces.
QAccessibleInterface* interfaceWithRole(const QString& className, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) return nullptr;
  // The list is a table of files, not the tree Qt makes of a tree view.
  if (className == QLatin1String("tessaview::ListViewWidget")) {
    if (auto* view = qobject_cast<QTreeView*>(widget)) return new ListAccessible(view);
  }
  const QVariant role = widget->property(kRoleProperty);
  if (!role.isValid()) return nullptr;
  return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
}

}  // namespace

void installAccessibleInterfaces() {
  static const bool installed = [] {
    QAccessible::installFactory(interfaceWithRole);
    return true;
  }();
  (void)installed;
}

void setAccessibleRole(QWidget& widget, QAccessible::Role role) {
  installAccessibleInterfaces();
  widget.setProperty(kRoleProperty, static_cast<int>(role));
}

}  // namespace tessaview
