#pragma once

#include <string>

namespace tessaview::bench {

// A folder of `count` files made once and kept for later runs, on the disk the project sits on
// (under $TESSAVIEW_BENCH_DIR, or bench-folders/ in the build folder, never a RAM disk). Names mix ".txt",
// ".exe" and ".dat"; sizes and modification times vary from file to file.
std::string generatedFolder(int count);

}  // namespace tessaview::bench
