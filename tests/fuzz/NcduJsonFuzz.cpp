// libFuzzer target for the reader of ncdu's JSON export (plain, or gzip or zstd as the input's
// first bytes say). The input's length chooses how hard links count, so both ways are tried.

#include <cstdint>
#include <string>

#include "ResultFuzzChecks.h"
#include "document/NcduImport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tamrisk;
    MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
    NcduImportOptions options;
    options.clusterBytes = 4096;
    options.hardLinksOnce = size % 2 == 1;
    options.largestFiles = 3;
    LoadedResult out;
    InputFault fault;
    if (ReadNcduJson(source, options, &out, &fault)) {
        fuzz::CheckResult(out);
    } else {
        fuzz::Require(!fault.reason.empty() && out.result.m_folders.empty());
    }
    return 0;
}
