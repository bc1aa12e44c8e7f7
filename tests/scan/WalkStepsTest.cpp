// Reaching a folder of the walk's chain again after its descriptor was given up, while the tree
// changes under the walk: on the fake file system, where a rename can happen at a chosen moment.
// And how often a walk tells the folder it reads.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/FakeFileSystem.h"
#include "scan/WalkSteps.h"

namespace tamrisk {
namespace {

using NodeId = FakeFileSystem::NodeId;
using Handle = FileSystem::Handle;

// /fake/a/b/c: the chain's folders by level, their names and identities as the walk recorded them
// when it opened them.
struct Chain {
    FakeFileSystem fs;
    std::vector<NodeId> nodes;
    std::vector<std::string> names{"", "a", "b", "c"};
    std::vector<FileIdentity> ids;

    Chain() {
        nodes.push_back(fs.Root());
        for (std::size_t k = 1; k < names.size(); ++k) {
            nodes.push_back(fs.AddFolder(nodes.back(), names[k]));
        }
        Handle fd = fs.OpenPath("/fake").handle;
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (k > 0) {
                Handle next = fs.OpenAt(fd, names[k].c_str()).handle;
                fs.Close(fd);
                fd = next;
            }
            DirIdentity id;
            EXPECT_EQ(fs.Identify(fd, &id), 0);
            ids.push_back(id.id);
        }
        fs.Close(fd);
    }

    // A folder of the same name and shape in place of the chain's folder at `level`, which moves
    // aside.
    void Replace(int level) {
        const auto at = static_cast<std::size_t>(level);
        fs.Move(nodes[at], nodes[at - 1], names[at] + ".old");
        NodeId fresh = fs.AddFolder(nodes[at - 1], names[at]);
        for (std::size_t k = at + 1; k < names.size(); ++k) {
            fresh = fs.AddFolder(fresh, names[k]);
        }
    }

    Handle Open(int level) {
        std::string path = "/fake";
        for (int k = 1; k <= level; ++k) {
            path += "/" + names[static_cast<std::size_t>(k)];
        }
        return fs.OpenPath(path).handle;
    }

    FileIdentity IdOf(Handle fd) {
        DirIdentity id;
        return fs.Identify(fd, &id) == 0 ? id.id : FileIdentity{};
    }
};

TEST(ReopenChainFolder, ReachesTheSameFolderOrNone) {
    struct Case {
        const char* what;
        std::function<void(Chain&)> change;  // made after the walk recorded the chain
        int belowLevel;                      // an open descendant to climb from; -1: none
        int level;                           // the folder wanted
        bool found;                          // else kInvalid: the recorded folder is not there
    };
    const Case cases[] = {
        {"down by name, nothing changed", [](Chain&) {}, -1, 3, true},
        {"down by name through a folder replaced meanwhile", [](Chain& c) { c.Replace(1); }, -1, 3,
         false},
        {"down by name to a folder replaced meanwhile", [](Chain& c) { c.Replace(3); }, -1, 3,
         false},
        {"up through a folder renamed meanwhile: still the same one",
         [](Chain& c) { c.fs.Move(c.nodes[1], c.nodes[0], "renamed"); }, 3, 1, true},
        {"up through a folder moved away, then down by name",
         [](Chain& c) { c.fs.Move(c.nodes[2], c.nodes[0], "b"); }, 3, 1, true},
        {"up through a folder moved away, then down to one replaced meanwhile",
         [](Chain& c) {
             c.fs.Move(c.nodes[2], c.nodes[0], "moved");
             c.Replace(1);
         },
         3, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chain chain;
        Handle below = c.belowLevel >= 0 ? chain.Open(c.belowLevel) : FileSystem::kInvalid;
        ASSERT_TRUE(c.belowLevel < 0 || below != FileSystem::kInvalid);
        c.change(chain);
        ReopenFrom from;
        from.below = below;
        from.belowLevel = c.belowLevel;
        from.consumeBelow = true;
        from.above = chain.Open(0);
        from.aboveLevel = 0;
        Handle fd = ReopenChainFolder(
            chain.fs, from, c.level,
            [&](int k) { return chain.names[static_cast<std::size_t>(k)].c_str(); },
            [&](int k) { return chain.ids[static_cast<std::size_t>(k)]; });
        if (c.found) {
            ASSERT_NE(fd, FileSystem::kInvalid);
            EXPECT_EQ(chain.IdOf(fd), chain.ids[static_cast<std::size_t>(c.level)]);
            chain.fs.Close(fd);
        } else {
            EXPECT_EQ(fd, FileSystem::kInvalid) << "another folder under the recorded name";
            if (fd != FileSystem::kInvalid) {
                chain.fs.Close(fd);
            }
        }
        EXPECT_EQ(chain.fs.OpenHandles(), 1) << "only `above` is left open, for its owner";
        chain.fs.Close(from.above);
    }
}

TEST(FolderTextPace, AFolderIsToldAfterTheIntervalOrTwentyTimesWhatThePathTook) {
    using namespace std::chrono_literals;
    const FolderTextPace::Clock::time_point t0{1h};
    FolderTextPace pace;
    EXPECT_TRUE(pace.Due(t0)) << "the first folder is told at once";
    const struct {
        std::chrono::microseconds built;  // the path's build after t0
        std::chrono::microseconds quiet;  // then nothing is told for this long
    } cases[] = {{0us, 5000us}, {100us, 5000us}, {250us, 5000us}, {1000us, 20000us}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.built.count());
        pace.Told(t0, t0 + c.built);
        EXPECT_FALSE(pace.Due(t0 + c.quiet - 1us));
        EXPECT_TRUE(pace.Due(t0 + c.quiet));
    }
}

}  // namespace
}  // namespace tamrisk
