#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

// Folders by their exact bytes, for a directory list box: what the system says, no errors.
namespace folders {

// The program's current working folder, none when it has been removed (or cannot be told).
TESSAVIEW_PLATFORM_EXPORT std::optional<std::string> currentFolder();
// Whether pathBytes names a folder (or a link that leads to one).
TESSAVIEW_PLATFORM_EXPORT bool isFolder(const std::string& pathBytes);
// The names of the folders in a folder, links that lead to folders included, in the folder's
// own order; none for a folder that cannot be read.
TESSAVIEW_PLATFORM_EXPORT std::vector<std::string> subfolderNames(const std::string& folderBytes);

}  // namespace folders
}  // namespace tessaview
