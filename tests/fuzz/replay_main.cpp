// Feeds files to the fuzz entry without libFuzzer, so the normal (g++) build
// replays the committed corpus as a test. Arguments: files or folders. An
// input that selects no type (a renamed or removed one) fails the replay: it
// would pass without checking anything.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(
        const uint8_t* data,
        size_t size);

namespace fs = std::filesystem;

int main(
        int argc,
        char** argv)
{
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i)
    {
        const fs::path arg(argv[i]);
        if (fs::is_directory(arg))
        {
            for (const auto& entry : fs::recursive_directory_iterator(arg))
            {
                if (entry.is_regular_file())
                {
                    files.push_back(entry.path());
                }
            }
        }
        else if (fs::is_regular_file(arg))
        {
            files.push_back(arg);
        }
        else
        {
            std::fprintf(stderr, "no such file or folder: %s\n", argv[i]);
            return 2;
        }
    }
    if (files.empty())
    {
        // An empty corpus would make the test pass without checking anything.
        std::fprintf(stderr, "nothing to replay\n");
        return 2;
    }
    std::sort(files.begin(), files.end());
    size_t refused = 0;
    for (const auto& file : files)
    {
        // Named before the run: a failing input aborts the process.
        std::fprintf(stderr, "%s\n", file.c_str());
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (LLVMFuzzerTestOneInput(bytes.data(), bytes.size()) != 0)
        {
            std::fprintf(stderr, "selects no type: %s\n", file.c_str());
            ++refused;
        }
    }
    std::printf("replayed %zu inputs\n", files.size());
    return refused == 0 ? 0 : 1;
}
