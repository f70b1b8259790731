#include <string>
#include <vector>

#include "tessaview/control/internal/member_table.hpp"
#include "tessaview/control/tessaview.hpp"

namespace tessaview {
namespace {

std::vector<MemberInfo> memberTable() {
  std::vector<MemberInfo> table;
  table.reserve(std::size(members::kMembers));
  for (const members::MemberRow& row : members::kMembers) {
    std::vector<std::u16string> parameters;
    if (!row.parameter.empty()) parameters.emplace_back(row.parameter);
    table.push_back({row.id, std::u16string(row.name), row.kinds, std::u16string(row.type),
                     std::u16string(row.description), std::move(parameters)});
  }
  return table;
}

std::vector<EventInfo> eventTable() {
  std::vector<EventInfo> table;
  table.reserve(std::size(members::kEvents));
  for (const members::EventRow& row : members::kEvents) {
    std::vector<ParameterInfo> parameters;
    for (const members::ParameterRow& parameter : row.parameters)
      parameters.push_back({std::u16string(parameter.name), std::u16string(parameter.type)});
    table.push_back(
        {row.id, std::u16string(row.name), std::move(parameters), std::u16string(row.description)});
  }
  return table;
}

}  // namespace

const TypeInfo& Tessaview::classTypeInfo() {
  static const TypeInfo info(u"Velmont.Tessaview", memberTable(), eventTable());
  return info;
}

}  // namespace tessaview
