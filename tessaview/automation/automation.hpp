#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessaview/automation/variant.hpp"
#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

// How a member is reached: read (get), assigned by value (let), assigned an object reference
// (set), or called (method).
enum class InvokeKind : unsigned { Get = 1, Let = 2, Set = 4, Method = 8 };

struct MemberInfo {
  int32_t id;
  std::u16string name;
  unsigned kinds;  // InvokeKind bits
  std::u16string type;
  std::u16string description;  // empty when the member has none
  // A method's parameter names; for a property that can be assigned (let or set), the name of
  // the assigned value ("New_Path"), so that a design environment can show it.
  std::vector<std::u16string> parameters;
};

struct ParameterInfo {
  std::u16string name;
  std::u16string type;
};

struct EventInfo {
  int32_t id;
  std::u16string name;
  std::vector<ParameterInfo> parameters;  // every one passed by reference
  std::u16string description;
};

// The member and event tables of a class, in declaration order.
class TESSAVIEW_PLATFORM_EXPORT TypeInfo {
 public:
  TypeInfo(std::u16string className, std::vector<MemberInfo> members,
           std::vector<EventInfo> events);

  const std::u16string& className() const { return className_; }
  const std::vector<MemberInfo>& members() const { return members_; }
  const std::vector<EventInfo>& events() const { return events_; }
  // Look-up by name ignores case; an unknown name raises 438.
  int32_t memberId(std::u16string_view name) const;
  int32_t eventId(std::u16string_view name) const;
  // The member with that id; an unknown id raises 438.
  const MemberInfo& member(int32_t id) const;
  const EventInfo& event(int32_t id) const;

 private:
  std::u16string className_;
  std::vector<MemberInfo> members_;
  std::vector<EventInfo> events_;
};

// Late-bound access to an object's members by id, as a container reaches an embedded control.
class TESSAVIEW_PLATFORM_EXPORT Dispatch {
 public:
  virtual ~Dispatch() = default;
  virtual const TypeInfo& typeInfo() const = 0;
  // Calls the same code as the direct C++ call. An unknown id or a kind the member does not
  // have raises 438; a wrong argument count raises 5; a value of the wrong type raises 13.
  virtual Variant Invoke(int32_t memberId, InvokeKind kind, std::span<const Variant> arguments) = 0;

  // Conveniences over Invoke: by name, as a host script would.
  Variant get(std::u16string_view name);
  void let(std::u16string_view name, const Variant& value);
  void set(std::u16string_view name, const Variant& value);
  Variant call(std::u16string_view name, std::span<const Variant> arguments = {});
};

}  // namespace tessaview
