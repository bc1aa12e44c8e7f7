// libFuzzer target for the saved-scan reader. The first byte chooses what the rest is: 0, a
// whole file; anything else, the content alone, which this target wraps in a header and a zstd
// frame with its checksum, so that mutations reach the content's own checks instead of stopping
// at the checksum.

#include <zstd.h>

#include <cstdint>
#include <string>

#include "ResultFuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tamrisk;
    if (size == 0) {
        return 0;
    }
    std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] != 0) {
        std::string file(kSavedScanMagic);
        file += std::string("\x01\x00\x01\x00", 4);
        std::string frame(ZSTD_compressBound(input.size()), '\0');
        ZSTD_CCtx* cctx = ZSTD_createCCtx();
        ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
        ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, 1);
        const std::size_t n =
            ZSTD_compress2(cctx, frame.data(), frame.size(), input.data(), input.size());
        ZSTD_freeCCtx(cctx);
        fuzz::Require(!ZSTD_isError(n));
        input = file + frame.substr(0, n);
    }
    MemorySource source(input);
    LoadedResult out;
    InputFault fault;
    if (ReadSavedScan(source, &out, &fault)) {
        fuzz::CheckResult(out);
    } else {
        fuzz::Require(!fault.reason.empty() && out.result.m_folders.empty());
    }
    return 0;
}
