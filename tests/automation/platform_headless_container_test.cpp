// HeadlessContainer: events connected by id or by name reach their handlers with the very
// references raised; change notices are kept in order, or rejected with a numbered error.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tessaview/automation/automation.hpp"
#include "tessaview/automation/headless_container.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tests/support/error_number.hpp"

namespace tessaview {
namespace {

using test::errorNumberOf;

// Drives a HeadlessContainer as a control would, raising events and change notices at it, and
// checks what the handlers and the notice list end up holding. The table defined here lets the
// container turn an event name into its id, so it has to be set before anything is connected by
// name. Handlers receive pointers into the raiser's own variables, so a value one handler alters
// is seen by the next handler and by the raiser. The table is a function-local static, which keeps
// the returned reference valid for the whole run.
const TypeInfo& eventTable() {
  static const TypeInfo info(
      u"Test.Events", {},
      {{1, u"Click", {}, u""},
       {4, u"KeyPress", {{u"KeyAscii", u"Integer"}}, u""},
       {7,
        u"MouseMove",
        {{u"Button", u"Integer"}, {u"Shift", u"Integer"}, {u"x", u"Single"}, {u"y", u"Single"}},
        u""}});
  return info;
}

TEST(HeadlessContainerTest, DeliversEventsToHandlersConnectedByIdOrName) {
  HeadlessContainer site;
  site.setEventTable(eventTable());
  std::vector<std::string> seen;
  site.connect(u"KEYPRESS", [&](std::span<const ArgumentRef> arguments) {
    seen.push_back("first " + std::to_string(*std::get<int16_t*>(arguments[0])));
    *std::get<int16_t*>(arguments[0]) = 0;  // swallows the key
  });
  // Connected second to the same event, this time by id. It runs after the handler above and reads
  // the 0 that one left, which gives "second 0".
  site.connect(4, [&](std::span<const ArgumentRef> arguments) {
    seen.push_back("second " + std::to_string(*std::get<int16_t*>(arguments[0])));
  });
  // The table spells it MouseMove; the lower-case name must still lead to id 7.
  site.connect(u"mousemove", [&](std::span<const ArgumentRef> arguments) {
    *std::get<float*>(arguments[2]) += 0.25f;
    seen.push_back("move");
  });

  // 'a' is 97 in ASCII, hence "first 97" in the expected list.
  int16_t keyAscii = 'a';
  const ArgumentRef key[] = {&keyAscii};
  site.RaiseEvent(4, key);
  EXPECT_EQ(keyAscii, 0);

  int16_t button = 1, shift = 0;
  // 10.5, 0.25 and their sum 10.75 are exact in binary, so the check below needs no tolerance.
  float x = 10.5f, y = 2.0f;
  const ArgumentRef mouse[] = {&button, &shift, &x, &y};
  site.RaiseEvent(7, mouse);
  EXPECT_EQ(x, 10.75f);

  site.RaiseEvent(1, {});  // nothing connected: nothing happens
  EXPECT_EQ(seen, (std::vector<std::string>{"first 97", "second 0", "move"}));
}

TEST(HeadlessContainerTest, AnEventNameItCannotResolveRaises438) {
  HeadlessContainer site;
  // No table is set yet, so even a name that the table would list cannot be resolved.
  EXPECT_EQ(errorNumberOf([&] { site.connect(u"Click", [](auto) {}); }),
            error::ObjectDoesNotSupportMember);
  site.setEventTable(eventTable());
  EXPECT_EQ(errorNumberOf([&] { site.connect(u"ColumnClick", [](auto) {}); }),
            error::ObjectDoesNotSupportMember);
}

TEST(HeadlessContainerTest, KeepsNoticesInOrderUntilToldToRejectThem) {
  HeadlessContainer site;
  site.PropertyChanged(u"Path");
  site.PropertyChanged(u"Path");
  site.PropertyChanged(u"Pattern");
  EXPECT_EQ(site.propertyChanges(), (std::vector<std::u16string>{u"Path", u"Path", u"Pattern"}));

  site.clearPropertyChanges();
  site.rejectNotices();
  EXPECT_EQ(errorNumberOf([&] { site.PropertyChanged(u"Font"); }), error::InvalidProcedureCall);
  // Replaces the error of a container that is already rejecting.
  site.rejectNotices(error::PermissionDenied);
  EXPECT_EQ(errorNumberOf([&] { site.PropertyChanged(u"Font"); }), error::PermissionDenied);
  site.acceptNotices();
  site.PropertyChanged(u"Selected");
  // Selected stands alone: clearing dropped the three earlier notices, and the rejected Font
  // notices were not recorded.
  EXPECT_EQ(site.propertyChanges(), (std::vector<std::u16string>{u"Selected"}));
}

TEST(HeadlessContainerTest, AppPathIsTheFolderOfTheRunningProgram) {
  HeadlessContainer site;
#ifdef TESSAVIEW_WINDOWS
  // The folder that holds this test's own program.
  const std::u16string folder = site.AppPath();
  EXPECT_TRUE(
      std::filesystem::exists(std::filesystem::path(std::wstring(folder.begin(), folder.end())) /
                              L"platform_headless_container_test.exe"));
#else
  const auto program = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(site.AppPath(), decodeFileName(program.parent_path().string()));
#endif
  EXPECT_TRUE(site.AmbientUserMode());
}

}  // namespace
}  // namespace tessaview
