#include "tessaview/qt/accessibility.hpp"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace tessaview {
namespace {

constexpr const char* kRoleProperty = "tessaviewAccessibleRole";

// Asked first for every class of an object's chain, most derived first: a widget that was
// given a role answers with it; everything else is left to Qt's own interfaces.
QAccessibleInterface* interfaceWithRole(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) return nullptr;
  const QVariant role = widget->property(kRoleProperty);
  if (!role.isValid()) return nullptr;
  return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
}

}  // namespace

void setAccessibleRole(QWidget& widget, QAccessible::Role role) {
  static const bool installed = [] {
    QAccessible::installFactory(interfaceWithRole);
    return true;
  }();
  (void)installed;
  widget.setProperty(kRoleProperty, static_cast<int>(role));
}

}  // namespace tessaview
