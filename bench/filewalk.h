#pragma once
// The regular files below a folder, for the benchmarks' own reads (not the
// scan's walk): links to folders are not followed, and a folder that cannot
// be listed (gone, unreadable, failing) is skipped and counted, never an
// end of the walk or of the tool.
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

namespace zvbench {

// Calls `each` for every regular file below `folder` (links to files
// followed); returns how many folders could not be listed, `folder` itself
// among them.
inline long ForEachFile(const std::filesystem::path& folder,
                        const std::function<void(const std::filesystem::path&)>& each) {
    namespace fs = std::filesystem;
    long unlisted = 0;
    std::vector<fs::path> todo{folder};
    while (!todo.empty()) {
        const fs::path dir = std::move(todo.back());
        todo.pop_back();
        std::error_code ec;
        fs::directory_iterator it(dir, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            std::error_code kind;
            const bool link = it->is_symlink(kind);
            if (!link && it->is_directory(kind))
                todo.push_back(it->path());
            else if (it->is_regular_file(kind))
                each(it->path());
        }
        if (ec) ++unlisted;
    }
    return unlisted;
}

}  // namespace zvbench
