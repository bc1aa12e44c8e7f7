/*
 * Compares the geometry that QueryDiskGeometry and QueryDiskGeometryFd report with figures
 * obtained by other routes: the stat program, statvfs and the sector size the kernel gives for a
 * block device. The plain tests use folders that already exist and change nothing but a temporary
 * tree. The fixture tests mount tmpfs or ext4 file systems of chosen size and sector size, which
 * needs the private mount namespace entered in SetUp first. There an image file becomes a loop
 * device, optionally gets a partition, is formatted, mounted and queried. Missing privileges or
 * tools skip these tests instead of failing them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/blkpg.h>
#include <linux/loop.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/DiskGeometry.h"
#include "support/Process.h"
#include "support/ScopedMount.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

using testing::RunProcess;
using testing::TempTree;

struct StatCounts {
    // The two counts are in units of clusterBytes, not in bytes, so they compare directly with
    // cluster counts.
    std::uint64_t clusterBytes = 0, total = 0, available = 0;
};

// What `stat -f` says about a path: fragment size, total and available fragments.
bool StatF(const std::string& path, StatCounts* counts) {
    auto r = RunProcess({"stat", "-f", "-c", "%S %b %a", "--", path});
    // The zeros matter when stat fails: the output then does not parse and the caller's counts
    // become 0 along with the false result.
    unsigned long long s = 0, b = 0, a = 0;
    int fields = std::sscanf(r.out.c_str(), "%llu %llu %llu", &s, &b, &a);
    *counts = {s, b, a};
    return r.exitCode == 0 && fields == 3;
}

// The logical sector size the kernel reports for the device behind `path`, asked from the
// device itself; 0 when there is no block device or it cannot be opened.
unsigned DeviceSectorBytes(const std::string& path) {
    struct stat st;
    // Linux gives major number 0 to file systems without a block device of their own, such as
    // tmpfs or overlay. There is no sector size to ask for then.
    if (stat(path.c_str(), &st) != 0 || major(st.st_dev) == 0) {
        return 0;
    }
    // The uevent file in sysfs translates the device number into a name. For 8:1 it holds a line
    // such as DEVNAME=sda1, and dropping the 8 characters of the key leaves sda1, which is
    // relative to /dev.
    std::ifstream uevent("/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" +
                         std::to_string(minor(st.st_dev)) + "/uevent");
    std::string line, name;
    while (std::getline(uevent, line)) {
        if (line.starts_with("DEVNAME=")) {
            name = line.substr(8);
        }
    }
    int fd = name.empty() ? -1 : open(("/dev/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    int bytes = 0;
    if (fd >= 0) {
        // For a partition the kernel answers with the sector size of its disk, so the partition's
        // own node is enough. Opening it usually needs privileges; without them the result stays 0
        // and the caller skips its comparison.
        if (ioctl(fd, BLKSSZGET, &bytes) != 0) {
            bytes = 0;
        }
        close(fd);
    }
    return static_cast<unsigned>(bytes);
}

TEST(DiskGeometry, MatchesStatOnARealFolder) {
    TempTree tree;
    // The free count is sampled before and after the two queries, because it can move while the
    // test runs. The cluster size and the total are expected to hold still and are compared
    // exactly.
    StatCounts before, after;
    DiskGeometry byPath, byFd;
    ASSERT_TRUE(StatF(tree.Root(), &before));
    ASSERT_TRUE(QueryDiskGeometry(tree.Root(), &byPath));
    int fd = open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(QueryDiskGeometryFd(fd, &byFd));
    close(fd);
    ASSERT_TRUE(StatF(tree.Root(), &after));

    for (const DiskGeometry& g : {byPath, byFd}) {
        EXPECT_EQ(g.ClusterBytes(), before.clusterBytes);
        EXPECT_EQ(g.sectorsPerCluster * g.bytesPerSector, before.clusterBytes);
        EXPECT_EQ(g.totalClusters, before.total);
        // Others write to this file system meanwhile; allow for 64 MiB of change.
        std::uint64_t slack = (64u << 20) / before.clusterBytes;
        // With 4096-byte clusters the slack is 67108864 / 4096 = 16384 clusters. It is added to
        // the left side here because subtracting it from an unsigned minimum would wrap around on
        // a nearly full disk.
        EXPECT_GE(g.freeClusters + slack, std::min(before.available, after.available));
        EXPECT_LE(g.freeClusters, std::max(before.available, after.available) + slack);
    }
    EXPECT_EQ(byPath.bytesPerSector, byFd.bytesPerSector);
    unsigned deviceSector = DeviceSectorBytes(tree.Root());
    // The device's sector can only be the expected answer when a whole number of sectors makes up
    // a cluster, for example 4096 % 512 == 0. In the other cases the test just leaves a note.
    if (deviceSector != 0 && before.clusterBytes % deviceSector == 0) {
        EXPECT_EQ(byPath.bytesPerSector, deviceSector);
    } else {
        std::printf("note: no block device to compare the sector size of %s with\n",
                    tree.Root().c_str());
    }
}

TEST(DiskGeometry, TmpfsHas512ByteSectors) {
    struct statfs fs;
    // The path alone does not prove the type, so the magic number is checked before 512-byte
    // sectors are expected.
    if (statfs("/dev/shm", &fs) != 0 || fs.f_type != TMPFS_MAGIC) {
        GTEST_SKIP() << "/dev/shm is no tmpfs here";
    }
    struct statvfs vfs;
    ASSERT_EQ(statvfs("/dev/shm", &vfs), 0);
    DiskGeometry g;
    ASSERT_TRUE(QueryDiskGeometry("/dev/shm", &g));
    EXPECT_EQ(g.bytesPerSector, 512u);
    // A tmpfs has no device to ask, so 512 is the expected sector size and the rest follows from
    // it: 4096-byte fragments give 8 sectors per cluster.
    EXPECT_EQ(g.sectorsPerCluster, vfs.f_frsize / 512);
    EXPECT_EQ(g.ClusterBytes(), vfs.f_frsize);
    EXPECT_EQ(g.totalClusters, vfs.f_blocks);
}

TEST(DiskGeometry, FailsWithoutTouchingTheResult) {
    DiskGeometry g;
    // The 7 is a marker that no successful query would leave behind. If it survives the three
    // failing calls, none of them wrote to the result.
    g.bytesPerSector = 7;
    EXPECT_FALSE(QueryDiskGeometry("/no/such/folder/here", &g));
    EXPECT_FALSE(QueryDiskGeometry("", &g));
    EXPECT_FALSE(QueryDiskGeometryFd(-1, &g));
    EXPECT_EQ(g.bytesPerSector, 7u);
    EXPECT_FALSE(QueryDiskGeometry("/", nullptr));
}

// ---------------------------------------------------------------------------------------------
// Real file systems mounted for the test, in a private mount namespace of the test process so
// that nobody else sees them and they vanish with the process should a test die half way.

class MountedGeometryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An empty string means the namespace was entered. A skip in SetUp keeps the test body
        // from running, but TearDown still runs and then finds nothing to undo.
        if (std::string why = testing::EnterPrivateMountNamespace(); !why.empty()) {
            GTEST_SKIP() << why;
        }
    }

    void TearDown() override {
        if (m_mounted) {
            // MNT_DETACH takes the mount out of the tree even if something still uses it. It comes
            // before closing the loop descriptors, since a mounted file system keeps its device in
            // use.
            umount2(m_point.c_str(), MNT_DETACH);
        }
        // The loop devices clear themselves on their last close (LO_FLAGS_AUTOCLEAR).
        for (int fd : m_loopFds) {
            close(fd);
        }
    }

    bool Mount(const std::string& source, const char* type, const char* options, std::string* why) {
        // The same folder serves every mount, and m_mounted remembers just one, so a test has to
        // unmount before it calls this again.
        m_tree.Folder("mnt");
        m_point = m_tree.Path("mnt");
        if (mount(source.c_str(), m_point.c_str(), type, 0, options) != 0) {
            *why = std::string("mount ") + type + ": " + std::strerror(errno);
            return false;
        }
        m_mounted = true;
        return true;
    }

    // Attaches a sparse image as a loop device with the given logical sector size. Returns the
    // device's path, or empty with the reason in `why`.
    std::string AttachLoop(std::uint64_t imageBytes, unsigned sectorBytes, std::string* why) {
        // The number of devices attached so far makes the name unique: disk0.img, then disk1.img,
        // so a later image does not replace one still in use.
        std::string imageName = "disk" + std::to_string(m_loopFds.size()) + ".img";
        m_tree.File(imageName, imageBytes, true);
        std::string image = m_tree.Path(imageName);
        int imageFd = open(image.c_str(), O_RDWR | O_CLOEXEC);
        int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        if (imageFd < 0 || control < 0) {
            *why = std::string("no loop devices: ") + std::strerror(errno);
            close(imageFd);
            close(control);
            return {};
        }
        std::string device;
        for (int attempt = 0; attempt < 10 && device.empty(); ++attempt) {
            // This call reports a free number without reserving it. Another process can take the
            // device before LOOP_CONFIGURE, hence the bounded retries.
            int n = ioctl(control, LOOP_CTL_GET_FREE);
            std::string name = "loop" + std::to_string(n);
            int fd = n < 0 ? -1 : open(NodeFor(name).c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0) {
                *why = "cannot open " + name + ": " + std::strerror(errno);
                break;
            }
            loop_config config{};
            // LOOP_CONFIGURE sets the backing file, sector size and flags in one step.
            // LO_FLAGS_PARTSCAN enables partitions on the device, which AddPartition depends on.
            config.fd = static_cast<__u32>(imageFd);
            config.block_size = sectorBytes;
            config.info.lo_flags = LO_FLAGS_AUTOCLEAR | LO_FLAGS_PARTSCAN;
            if (ioctl(fd, LOOP_CONFIGURE, &config) == 0) {
                // This descriptor has to stay open until TearDown. With autoclear set, closing it
                // before anything else uses the device would detach the image.
                m_loopFds.push_back(fd);
                device = NodeFor(name);
            } else {
                *why = "LOOP_CONFIGURE: " + std::string(std::strerror(errno));
                close(fd);
                if (errno != EBUSY) {
                    break;  // EBUSY: someone else took it first
                }
            }
        }
        // The loop device holds its own reference to the image, so this descriptor is no longer
        // needed.
        close(imageFd);
        close(control);
        return device;
    }

    // Adds partition 1 to the loop device `device`; returns its path or empty.
    std::string AddPartition(const std::string& device, std::uint64_t start, std::uint64_t length,
                             std::string* why) {
        blkpg_partition part{};
        // Start and length are in bytes here, not in sectors.
        part.start = static_cast<long long>(start);
        part.length = static_cast<long long>(length);
        part.pno = 1;
        blkpg_ioctl_arg arg{};
        arg.op = BLKPG_ADD_PARTITION;
        arg.datalen = sizeof part;
        arg.data = &part;
        // The request goes to the most recently attached loop device, so `device` must be the path
        // that the last AttachLoop returned.
        if (ioctl(m_loopFds.back(), BLKPG, &arg) != 0) {
            *why = "cannot add a partition: " + std::string(std::strerror(errno));
            return {};
        }
        // For /dev/loop3 this gives loop3p1, the name the kernel uses for partition 1 when the
        // disk's name ends in a digit.
        std::string name = device.substr(device.rfind('/') + 1) + "p1";
        return NodeFor(name);
    }

    // The device node for a block device: the one in /dev, or one made here when /dev has none.
    std::string NodeFor(const std::string& name) {
        std::string node = "/dev/" + name;
        if (access(node.c_str(), F_OK) == 0) {
            return node;
        }
        std::ifstream dev("/sys/class/block/" + name + "/dev");
        unsigned maj = 0, min = 0;
        char colon = 0;
        // The file holds a pair such as 7:3. If it cannot be read, the /dev path is returned
        // anyway and the caller's open fails with a reason to report.
        if (!(dev >> maj >> colon >> min)) {
            return node;
        }
        node = m_tree.Path(name);
        mknod(node.c_str(), S_IFBLK | 0600, makedev(maj, min));
        return node;
    }

    static bool MakeExt4(const std::string& device, std::string* why) {
        // sbin may be missing from PATH.
        for (const char* program : {"mkfs.ext4", "/usr/sbin/mkfs.ext4", "/sbin/mkfs.ext4"}) {
            auto r = RunProcess({program, "-q", "-F", "-b", "4096", "-E", "nodiscard", device});
            // Exit code 127 is taken as "program not found", so the next location is tried. Any
            // other failure ends the search, because a different path would not help.
            if (r.exitCode == 127) {
                continue;
            }
            if (r.exitCode != 0) {
                *why = "mkfs.ext4 failed on " + device;
                return false;
            }
            return true;
        }
        *why = "no mkfs.ext4";
        return false;
    }

    TempTree m_tree;  // declared first: removed after the mount and the loop devices are gone
    std::vector<int> m_loopFds;
    std::string m_point;
    bool m_mounted = false;
};

TEST_F(MountedGeometryTest, ClusterCountsPast32BitsStayExact) {
    // tmpfs only sets a limit; nothing of the 32 TiB is allocated.
    std::string why;
    // 32 TiB is 2^45 bytes; with 4096-byte clusters that is 2^33 = 8589934592, twice what 32 bits
    // can hold. A count truncated on the way would come out as 0.
    if (!Mount("tmpfs", "tmpfs", "size=32T", &why)) {
        GTEST_SKIP() << why;
    }
    DiskGeometry g;
    ASSERT_TRUE(QueryDiskGeometry(m_point, &g));
    ASSERT_GT(g.ClusterBytes(), 0u);
    EXPECT_EQ(g.totalClusters, (std::uint64_t{32} << 40) / g.ClusterBytes());
    EXPECT_GT(g.totalClusters, std::numeric_limits<std::uint32_t>::max());
    // Nothing has been written to the new mount, so the free count must equal the total.
    EXPECT_EQ(g.freeClusters, g.totalClusters);
    EXPECT_EQ(g.bytesPerSector, 512u);
}

TEST_F(MountedGeometryTest, SectorSizeComesFromTheDiskAlsoForAPartition) {
    struct Case {
        unsigned sectorBytes;
        bool partition;
    };
    // ext4 with 4 KiB blocks on each, so that the sectors per cluster differ.
    const Case cases[] = {{1024, false}, {2048, true}, {4096, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sectorBytes) + (c.partition ? " partition" : " disk"));
        std::string why;
        // Devices from earlier rounds stay attached until TearDown, so every round gets its own
        // device and image.
        std::string device = AttachLoop(32 << 20, c.sectorBytes, &why);
        if (device.empty()) {
            GTEST_SKIP() << why;
        }
        if (c.partition) {
            // The partition runs from 1 MiB to 25 MiB, which fits in the 32 MiB image and is
            // aligned for all three sector sizes.
            device = AddPartition(device, 1 << 20, 24 << 20, &why);
            if (device.empty()) {
                GTEST_SKIP() << why;
            }
        }
        if (!MakeExt4(device, &why)) {
            GTEST_SKIP() << why;
        }
        if (!Mount(device, "ext4", nullptr, &why)) {
            GTEST_SKIP() << why;
        }

        int fd = open(device.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        int kernelSector = 0;
        ASSERT_EQ(ioctl(fd, BLKSSZGET, &kernelSector), 0);
        close(fd);
        // Confirms that the device really has the requested sector size; otherwise the checks
        // below would test the wrong setup.
        ASSERT_EQ(kernelSector, static_cast<int>(c.sectorBytes));

        DiskGeometry g;
        ASSERT_TRUE(QueryDiskGeometry(m_point, &g));
        EXPECT_EQ(g.bytesPerSector, c.sectorBytes);
        // The cases give 4, 2 and 1 sectors per cluster, while the cluster itself stays at 4096
        // bytes.
        EXPECT_EQ(g.sectorsPerCluster, 4096 / c.sectorBytes);
        EXPECT_EQ(g.ClusterBytes(), 4096u);

        // A plain unmount, so that the next round can mount on the same folder. Clearing the flag
        // keeps TearDown from unmounting a second time.
        ASSERT_EQ(umount2(m_point.c_str(), 0), 0) << std::strerror(errno);
        m_mounted = false;
    }
}

}  // namespace
}  // namespace tamrisk
