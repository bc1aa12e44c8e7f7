// Writes seeds for the fuzz targets: the saved scan of FOLDER as a whole file (first byte 0) and
// as its content alone (first byte 1), and an ncdu export of its folders.

#include <zstd.h>

#include <cstdio>
#include <string>

#include "document/NcduExport.h"
#include "document/SavedScan.h"
#include "scan/ScanJob.h"

namespace {

void Write(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tamrisk;
    if (argc != 4) {
        std::fputs("usage: tamrisk-fuzz-seeds FOLDER SAVED_DIR JSON_DIR\n", stderr);
        return 2;
    }
    ScanJob job;
    ScanRequest request;
    request.folder = argv[1];
    request.options.largestFiles = 3;
    request.options.hardLinksOnce = true;
    job.Run(request);
    TreeCtrl tree;
    ScanResult result = job.TakeResult(&tree);
    std::string file;
    WriteSavedScan(result, tree, {"seed", 1, argv[1]},
                   [&](std::string_view s) {
                       file += s;
                       return true;
                   },
                   nullptr, {1, 1});
    Write(std::string(argv[2]) + "/whole", std::string(1, '\0') + file);
    const std::string frame = file.substr(12);
    std::string content(ZSTD_getFrameContentSize(frame.data(), frame.size()), '\0');
    content.resize(ZSTD_decompress(content.data(), content.size(), frame.data(), frame.size()));
    Write(std::string(argv[2]) + "/content", std::string(1, '\1') + content);

    std::string json;
    NcduJsonWriter writer(
        [&](std::string_view s) {
            json += s;
            return true;
        },
        {"1.07",
         1,
         result.m_nBytesPerCluster,
         result.geometryKnown,
         result.geometry,
         3,
         true,
         false,
         {"*.tmp"}});
    // The folders in pre-order, each with a file of its size.
    std::vector<int> depthOf;
    for (std::size_t i = 0; i < result.m_folders.size(); ++i) {
        const FolderInfo& r = result.m_folders[i];
        while (!depthOf.empty() && depthOf.back() >= r.nLevel) {
            writer.LeaveFolder();
            depthOf.pop_back();
        }
        writer.EnterFolder(r.strName, 1);
        writer.File(
            {"f", static_cast<std::uint64_t>(r.dSize), 0, 1, i + 2, i % 3 == 0 ? 2u : 1u, false});
        depthOf.push_back(r.nLevel);
    }
    writer.Finish();
    Write(std::string(argv[3]) + "/folders.json", json);
    return 0;
}
