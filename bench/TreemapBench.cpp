// Times the treemap at 1600 x 1000 pixels: the first layout and paint of a result just shown, a
// zoom into the root's largest folder and back, and a resize; with the bytes it holds while shown.
//
//   tamrisk-bench-treemap [FOLDERS...]         generated results (default: 100000 1000000), and a
//                                              chain of 100,000 levels
//   tamrisk-bench-treemap --tree=DIR ...       DIR scanned first (all cores), as the window would
//
// Each step is the median of --runs (default 5) runs, each with the paint it causes; the core's
// layout and shading are also timed apart. The platform is Qt's offscreen one unless
// QT_QPA_PLATFORM says otherwise.

#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "SyntheticResult.h"
#include "app/Settings.h"
#include "document/TamriskDoc.h"
#include "document/TreeOrdering.h"
#include "scan/ScanJob.h"
#include "views/TreemapCushions.h"
#include "views/TreemapLayout.h"
#include "views/ui/TreemapView.h"

namespace {

using namespace tamrisk;

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;
int g_runs = 5;

double Median(const std::function<void()>& prepare, const std::function<void()>& step) {
    std::vector<double> times;
    for (int i = 0; i < g_runs; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        step();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void PrintHeader() {
    std::printf("%-22s %9s %7s %7s %7s %7s %7s %7s %7s %9s %8s %8s\n", "result", "folders",
                "layout", "shade", "first", "zoom", "out", "resize", "back", "tiles", "B/folder",
                "RSS B/f");
}

// The process's resident bytes.
long ResidentBytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// The core alone: the first layout of the whole result, and its shading.
std::pair<double, double> TimeCore(const CTamriskDoc& doc) {
    TreemapLayout::Params params;
    params.largeShare = 0.1;
    TreemapLayout layout;
    const TreeItem root = doc.GetTreeCtrl().GetRootItem();
    const double layoutTime =
        Median([] {}, [&] { layout.Build(doc, root, kWidth, kHeight, params); });
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
    const PixelCanvas canvas{pixels.data(), kWidth, kHeight, kWidth};
    return {layoutTime, Median([] {}, [&] { RenderCushions(layout, {}, canvas); })};
}

// What a window of the map's size costs of itself, whatever it shows: its backing store.
double PlainWindowBytes() {
    malloc_trim(0);
    const long before = ResidentBytes();
    QWidget plain;
    plain.resize(kWidth, kHeight);
    plain.show();
    QApplication::processEvents();
    plain.repaint();
    return static_cast<double>(ResidentBytes() - before);
}

void Bench(const char* name, CTamriskDoc& doc) {
    const auto [layoutTime, shadeTime] = TimeCore(doc);
    malloc_trim(0);
    const long residentBefore = ResidentBytes();

    // The widget, each step with its paint.
    CTreemapView view(&doc);
    view.resize(kWidth, kHeight);
    view.show();
    QApplication::processEvents();
    auto painted = [&view](std::function<void()> f) {
        return [&view, f] {
            f();
            view.repaint();
        };
    };
    const double first =
        Median(painted([&] { view.Clear(); }), painted([&] { view.ShowResult(); }));
    const std::size_t bytes = view.MemoryUsage();
    const long resident = ResidentBytes() - residentBefore;
    const int tiles = view.Layout().Count();
    // The root's largest folder: its first folder tile.
    TreeItem big = TreeItem::kNone;
    for (int c : view.Layout().ChildrenOf(0)) {
        if (big == TreeItem::kNone && view.Layout().Tile(c).GetKind() == TreemapTile::kFolder) {
            big = view.Layout().Tile(c).item;
        }
    }
    const double zoom =
        Median(painted([&] { view.ShowResult(); }), painted([&] { view.ZoomInto(big); }));
    const double out =
        Median(painted([&] { view.ZoomInto(big); }), painted([&] { view.ZoomOut(); }));
    auto size = [&](int percent) {
        return painted(
            [&view, percent] { view.resize(kWidth * percent / 100, kHeight * percent / 100); });
    };
    const double resize = Median(size(100), size(75));
    const double back = Median(size(75), size(100));
    const std::size_t folders = doc.m_folders.LiveCount();
    std::printf("%-22s %9zu %6.3fs %6.3fs %6.3fs %6.3fs %6.3fs %6.3fs %6.3fs %9d %8.1f %8.1f\n",
                name, folders, layoutTime, shadeTime, first, zoom, out, resize, back, tiles,
                static_cast<double>(bytes) / static_cast<double>(folders),
                static_cast<double>(resident) / static_cast<double>(folders));
    std::fflush(stdout);
}

// A chain of `depth` folders below the root, each with files of its own.
void BuildChain(CTamriskDoc& doc, int depth) {
    ScanResult result;
    TreeCtrl tree;
    std::int32_t parent = -1;
    for (int level = 0; level <= depth; ++level) {
        FolderInfo& rec = result.m_folders.Append(level == 0 ? "/chain" : "c", level, parent);
        rec.dSize = rec.dAllocSize = 4096.0;
        const TreeItem parentItem =
            parent < 0 ? TreeItem::kNone : result.m_folders[static_cast<std::size_t>(parent)].hItem;
        rec.hItem = tree.InsertItem(rec.strName, parentItem);
        parent = static_cast<std::int32_t>(result.m_folders.size() - 1);
    }
    for (std::size_t i = result.m_folders.size(); i-- > 1;) {
        FolderInfo& rec = result.m_folders[i];
        FolderInfo& up = result.m_folders[static_cast<std::size_t>(rec.nParent)];
        up.dSize += rec.dSize;
        up.dAllocSize += rec.dAllocSize;
    }
    doc.AdoptScan(std::move(result), std::move(tree));
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    g_nThreshold = 10;
    g_crLargeColor = Rgb(255, 0, 0);
    g_crSmallColor = Rgb(0, 192, 0);
    std::vector<std::string> trees;
    std::vector<char*> counts{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--tree=", 7) == 0) {
            trees.emplace_back(argv[i] + 7);
        } else if (std::strncmp(argv[i], "--runs=", 7) == 0) {
            g_runs = std::max(1, std::atoi(argv[i] + 7));
        } else {
            counts.push_back(argv[i]);
        }
    }
    std::printf("%dx%d, platform %s, median of %d runs\n", kWidth, kHeight,
                QGuiApplication::platformName().toUtf8().constData(), g_runs);
    std::printf("a plain window of that size grows the resident set by %.1f MB\n",
                PlainWindowBytes() / 1e6);
    PrintHeader();
    for (const std::string& dir : trees) {
        ScanRequest request;
        request.folder = dir;
        ScanJob job;
        job.Run(request);
        TreeCtrl tree;
        ScanResult result = job.TakeResult(&tree);
        CTamriskDoc doc;
        doc.AdoptScan(std::move(result), std::move(tree));
        SortTree(doc, kSortBySize);
        Bench(dir.c_str(), doc);
    }
    if (!trees.empty()) {
        return 0;
    }
    for (int n : bench::FolderCounts(static_cast<int>(counts.size()), counts.data())) {
        CTamriskDoc doc;
        bench::BuildSyntheticResult(doc, n);
        SortTree(doc, kSortBySize);  // as a scan's end leaves it
        Bench(("generated " + std::to_string(n)).c_str(), doc);
    }
    CTamriskDoc chain;
    BuildChain(chain, 100000);
    Bench("chain of 100000", chain);
    return 0;
}
