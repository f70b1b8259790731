// No folder watch: systems without one list when asked and report nothing in between.
#include "tessaview/files/folder_watch.hpp"

namespace tessaview {

struct FolderWatch::Backend {};

FolderWatch::FolderWatch() : backend_(std::make_unique<Backend>()) {}
FolderWatch::~FolderWatch() = default;
bool FolderWatch::isAvailable() const { return false; }
FolderWatch::HandleKind FolderWatch::handleKind() const { return HandleKind::None; }
intptr_t FolderWatch::waitHandle() const { return -1; }
bool FolderWatch::isWatchingFolder() const { return false; }

bool FolderWatch::setFolder(const std::string& pathBytes) {
  path_ = pathBytes;
  return false;
}

void FolderWatch::readChanges(std::vector<FolderChange>&) {}

}  // namespace tessaview
