/*
 * Checks how lines of the kernel's mount table become a list of drives with a type. The tests
 * follow the data: ParseMountInfo turns text into entries, ClassifyMount gives an entry its type,
 * and ListDrives combines both, resolves stacked mounts and sorts by path. These stages run on
 * fixed tables and a fake sysfs tree, reached through a DriveProbe that also records which paths
 * were examined. The last tests use the machine's real table and make real mounts in a private
 * namespace, where DriveTypeOfPath has to agree with the list.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/DriveList.h"
#include "support/ScopedMount.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

using testing::TempTree;

using DriveRows = std::vector<std::pair<std::string, int>>;

// The drives as rows that a failing comparison prints.
DriveRows Rows(const std::vector<Drive>& drives) {
    // Pairs of string and int can be printed by GoogleTest without further help, so a mismatch
    // shows names and types rather than raw bytes.
    DriveRows rows;
    for (const Drive& d : drives) {
        rows.emplace_back(d.name, d.type);
    }
    return rows;
}

// ---------------------------------------------------------------------------------------------
// Parsing

struct ParseCase {
    const char* what;
    const char* line;
    // When false, the line must produce no entry at all and `expected` is not looked at.
    bool parsed;
    // The initializers name the mount point first and the root second, the reverse of their order
    // in the line.
    MountEntry expected;
};

// A line holds mount id, parent id, major:minor, root, mount point, options, any number of
// optional fields, a lone dash, then type, source and super options. The dash has to be searched
// for, since the optional fields vary in number. Escapes are a backslash and three octal digits
// that fit a byte: \040 is 32, a space. \9 is not octal, \40 followed by a backslash has two
// digits, and \400 is 256, so these stay as they are. Two spaces after the type mean an empty
// source.
const ParseCase kParseCases[] = {
    {"one optional field",
     "29 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw,errors=remount-ro",
     true,
     {"/", "/", "ext4", "/dev/nvme0n1p2", 259, 2}},
    {"no optional fields",
     "508 500 259:2 /var/lib/docker/containers/0123/hosts /etc/hosts rw,relatime - ext4 "
     "/dev/nvme0n1p2 rw",
     true,
     {"/etc/hosts", "/var/lib/docker/containers/0123/hosts", "ext4", "/dev/nvme0n1p2", 259, 2}},
    {"several optional fields",
     "77 29 0:45 / /mnt/x rw shared:12 master:3 propagate_from:2 unbindable - tmpfs tmpfs rw",
     true,
     {"/mnt/x", "/", "tmpfs", "tmpfs", 0, 45}},
    {"space, tab, newline and backslash escapes in root, mount point and source",
     "80 29 8:17 /a\\040b\\011c /media/user/MY\\040STICK\\012x\\134y rw - vfat /dev/disk\\040one "
     "rw",
     true,
     {"/media/user/MY STICK\nx\\y", "/a b\tc", "vfat", "/dev/disk one", 8, 17}},
    {"any octal escape, here the UTF-8 bytes of e-acute",
     "81 29 8:18 / /media/caf\\303\\251 rw - ext4 /dev/sdb2 rw",
     true,
     {"/media/caf\xc3\xa9", "/", "ext4", "/dev/sdb2", 8, 18}},
    {"a backslash that starts no escape stays",
     "82 29 8:19 / /m/a\\9b\\40\\400\\ rw - ext4 /dev/sdb3 rw",
     true,
     {"/m/a\\9b\\40\\400\\", "/", "ext4", "/dev/sdb3", 8, 19}},
    {"an empty mount source is an empty field, not a missing one",
     "83 29 0:50 / /mnt/empty rw,relatime - tmpfs  rw,size=4k",
     true,
     {"/mnt/empty", "/", "tmpfs", "", 0, 50}},
    {"no super options",
     "84 29 8:1 / /mnt/a rw - ext4 /dev/sda1",
     true,
     {"/mnt/a", "/", "ext4", "/dev/sda1", 8, 1}},
    {"no separator", "85 29 8:1 / /mnt/a rw shared:1 ext4 /dev/sda1 rw", false, {}},
    {"nothing after the separator", "86 29 8:1 / /mnt/a rw shared:1 -", false, {}},
    {"no source after the type", "87 29 8:1 / /mnt/a rw shared:1 - ext4", false, {}},
    {"empty type", "87 29 8:1 / /mnt/a rw -  /dev/sda1 rw", false, {}},
    {"device without a colon", "88 29 8-1 / /mnt/a rw - ext4 /dev/sda1 rw", false, {}},
    {"device number not a number", "89 29 8:x / /mnt/a rw - ext4 /dev/sda1 rw", false, {}},
    {"mount id not a number", "x 29 8:1 / /mnt/a rw - ext4 /dev/sda1 rw", false, {}},
    {"cut off after the mount point", "90 29 8:1 / /mnt/a", false, {}},
    {"separator among the fixed fields", "91 29 8:1 / - ext4 /dev/sda1 rw", false, {}},
    {"empty line", "", false, {}},
};

// Feeds every case to the parser as a table of a single line, so a failure points to that line
// alone.
TEST(ParseMountInfo, ParsesEachLineOrSkipsIt) {
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.what);
        std::vector<MountEntry> entries = ParseMountInfo(c.line);
        if (!c.parsed) {
            EXPECT_TRUE(entries.empty());
            continue;
        }
        // Has to be an ASSERT: with no entry, entries[0] below would read past the end of the
        // vector.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].mountPoint, c.expected.mountPoint);
        EXPECT_EQ(entries[0].root, c.expected.root);
        EXPECT_EQ(entries[0].fsType, c.expected.fsType);
        EXPECT_EQ(entries[0].source, c.expected.source);
        EXPECT_EQ(entries[0].major, c.expected.major);
        EXPECT_EQ(entries[0].minor, c.expected.minor);
    }
}

// The device number is looked up in the table and the type of the mount found there decides. Major
// number 0 alone is not enough: 0:21 is proc and counts as pseudo, while 0:40 is a tmpfs and does
// not. A number without a mount gives false.
TEST(PseudoFileSystem, IsToldByTheMountOfTheDevice) {
    const std::string table =
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "23 28 0:22 / /sys rw,relatime - sysfs sysfs rw\n"
        "28 1 254:1 / / rw,relatime - ext4 /dev/vda1 rw\n"
        "40 28 0:40 / /mnt/ram rw - tmpfs tmpfs rw\n";
    EXPECT_TRUE(IsPseudoFileSystemDevice(makedev(0, 21), table));
    EXPECT_TRUE(IsPseudoFileSystemDevice(makedev(0, 22), table));
    EXPECT_FALSE(IsPseudoFileSystemDevice(makedev(254, 1), table));
    EXPECT_FALSE(IsPseudoFileSystemDevice(makedev(0, 40), table)) << "a RAM disk holds files";
    EXPECT_FALSE(IsPseudoFileSystemDevice(makedev(8, 3), table)) << "no such mount";
    // Without a table argument the running system's mounts are used. /proc/self gives a device
    // number that is certain to belong to proc.
    struct stat st;
    ASSERT_EQ(stat("/proc/self", &st), 0);
    EXPECT_TRUE(IsPseudoFileSystemDevice(st.st_dev)) << "this machine's own table";
}

TEST(ParseMountInfo, MalformedLinesDoNotStopTheTable) {
    std::string text;
    // All cases go into one text, the bad and empty lines between the good ones. A parser that
    // gave up at the first bad line would lose the entries behind it.
    for (const ParseCase& c : kParseCases) {
        text += c.line;
        text += '\n';
    }
    text += "92 29 8:2 / /last rw - ext4 /dev/sda2 rw";  // no final newline
    std::vector<MountEntry> entries = ParseMountInfo(text);
    std::vector<std::string> points;
    for (const MountEntry& e : entries) {
        points.push_back(e.mountPoint);
    }
    std::vector<std::string> expected;
    // The expected list comes from the same cases in the same order, so the comparison also checks
    // that entries keep the order of the table.
    for (const ParseCase& c : kParseCases) {
        if (c.parsed) {
            expected.push_back(c.expected.mountPoint);
        }
    }
    expected.push_back("/last");
    EXPECT_EQ(points, expected);
}

// ---------------------------------------------------------------------------------------------
// A sysfs tree with the block devices the fixtures mount. Its path contains "usb" and "mmc", so
// that a test fails when the attachment is read from the sysfs root rather than from below it.

struct FakeBlockDevice {
    const char* devicePath;  // below <sysRoot>/devices
    const char* number;      // major:minor
    int removable;           // the disk's "removable" attribute; -1 for a partition
};

// Partitions sit inside the directory of their disk, as in real sysfs, and the removable attribute
// exists on the disk only. For 8:33 (sdc1) the answer therefore has to come from the parent sdc,
// which says 1. The disk sdb says 0 and is recognizable as USB only by usb2 in its path; mmcblk0
// likewise says 0 and shows what it is by its mmc path. Numbers used elsewhere but absent here,
// such as 8:99, stand for devices sysfs does not know.
const FakeBlockDevice kFakeDevices[] = {
    // NVMe system disk
    {"pci0000:00/0000:00:06.0/0000:02:00.0/nvme/nvme0/nvme0n1", "259:0", 0},
    {"pci0000:00/0000:00:06.0/0000:02:00.0/nvme/nvme0/nvme0n1/nvme0n1p1", "259:1", -1},
    {"pci0000:00/0000:00:06.0/0000:02:00.0/nvme/nvme0/nvme0n1/nvme0n1p2", "259:2", -1},
    {"pci0000:00/0000:00:06.0/0000:02:00.0/nvme/nvme0/nvme0n1/nvme0n1p3", "259:3", -1},
    // SATA disk
    {"pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda", "8:0", 0},
    {"pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda1", "8:1", -1},
    // USB disk that reports fixed media
    {"pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb", "8:16", 0},
    {"pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1", "8:17",
     -1},
    {"pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb2", "8:18",
     -1},
    // card reader on SATA: removable media, no USB
    {"pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sdc", "8:32", 1},
    {"pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sdc/sdc1", "8:33", -1},
    // removable medium without a partition table
    {"pci0000:00/0000:00:17.0/ata3/host2/target2:0:0/2:0:0:0/block/sdd", "8:48", 1},
    // SD card
    {"platform/soc/fe340000.mmc/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0", "179:0", 0},
    {"platform/soc/fe340000.mmc/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0/mmcblk0p1", "179:1", -1},
    // optical drive
    {"pci0000:00/0000:00:17.0/ata4/host3/target3:0:0/3:0:0:0/block/sr0", "11:0", 1},
    // LVM volume and loop device
    {"virtual/block/dm-0", "253:0", 0},
    {"virtual/block/loop0", "7:0", 0},
};

void WriteText(const std::string& path, const std::string& text) {
    // The folder must exist already. The temporary stream is destroyed at the end of the
    // statement, which flushes the text before anyone reads the file.
    std::ofstream(path) << text;
}

// Lays out directories with attribute files under devices, plus two sets of symlinks that lead to
// them: dev/block by number and class/block by name. Returns the absolute path of the tree's root,
// for use as DriveProbe's sysRoot.
std::string BuildFakeSysfs(const TempTree& tree) {
    const std::string sys = "usb1/mmc0/sys";
    tree.Folder(sys + "/dev/block");
    tree.Folder(sys + "/class/block");
    for (const FakeBlockDevice& d : kFakeDevices) {
        std::string dir = sys + "/devices/" + d.devicePath;
        tree.Folder(dir);
        WriteText(tree.Path(dir + "/dev"), std::string(d.number) + "\n");
        // A partition gets a `partition` file and no `removable` file. Code that looks for the
        // attribute in the partition's own directory finds nothing and has to go up to the disk.
        if (d.removable < 0) {
            WriteText(tree.Path(dir + "/partition"), "1\n");
        } else {
            WriteText(tree.Path(dir + "/removable"), d.removable ? "1\n" : "0\n");
        }
        // Takes the part after the last slash, such as sdb1. Every path in kFakeDevices contains a
        // slash; without one strrchr would return null.
        std::string name = std::strrchr(d.devicePath, '/') + 1;
        // The targets are relative: two levels up from dev/block or class/block is the fake root,
        // so 8:17 leads to the sdb1 directory inside this tree and not to the machine's real /sys.
        tree.Symlink(sys + "/dev/block/" + d.number, std::string("../../devices/") + d.devicePath);
        // The links by name serve mounts whose device number says nothing, such as btrfs with
        // major 0, where the source /dev/sdb2 is the only way to the disk.
        tree.Symlink(sys + "/class/block/" + name, std::string("../../devices/") + d.devicePath);
    }
    return tree.Path(sys);
}

// A probe over the fake sysfs that records which mount points it was asked about and says "no
// directory" for the files a container bind-mounts.
class FakeProbe {
  public:
    explicit FakeProbe(const std::string& sysRoot) {
        m_probe.sysRoot = sysRoot;
        // The callback keeps a pointer to this object, so a FakeProbe must stay where it was
        // built: a copy would go on recording into the original. Each question is recorded before
        // it is answered, and every path outside m_files counts as a directory, whether or not it
        // exists on the machine.
        m_probe.isDirectory = [this](const std::string& path) {
            m_asked.push_back(path);
            return !m_files.contains(path);
        };
    }
    const DriveProbe& Probe() const { return m_probe; }
    // Returned as a modifiable reference so that a test can clear the record between cases.
    std::vector<std::string>& Asked() { return m_asked; }

  private:
    DriveProbe m_probe;
    std::vector<std::string> m_asked;
    std::set<std::string> m_files = {"/etc/hosts", "/etc/hostname", "/etc/resolv.conf"};
};

class DriveListTest : public ::testing::Test {
  protected:
    // Has to be declared before m_fake, whose initializer builds the fake sysfs inside this tree.
    // It is also destroyed after m_fake.
    TempTree m_tree;
    FakeProbe m_fake{BuildFakeSysfs(m_tree)};
};

// ---------------------------------------------------------------------------------------------
// Classification, one mount at a time

struct ClassifyCase {
    const char* what;
    // The major:minor pair as text, pasted unchanged into the generated mount line.
    const char* device;
    const char* mountPoint;
    const char* fsType;
    const char* source;
    int expected;
};

// The same device can give different results depending on where it is mounted: 8:1 is fixed on
// /data, but unknown on /snap and below it. Folder names are compared as whole components, so
// /runner is not under /run, and /run/media is an exception to the rule for /run. The device 11:1
// is missing from the fake sysfs and must still be optical. A disk that sysfs does not know, 8:99,
// falls back to fixed.
const ClassifyCase kClassifyCases[] = {
    // no button
    {"proc", "0:21", "/proc", "proc", "proc", kDriveUnknown},
    {"sysfs", "0:22", "/sys", "sysfs", "sysfs", kDriveUnknown},
    {"cgroup2", "0:28", "/sys/fs/cgroup", "cgroup2", "cgroup2", kDriveUnknown},
    {"pseudo file system outside the system folders", "0:7", "/mnt/debug", "debugfs", "debugfs",
     kDriveUnknown},
    {"automount trigger", "0:40", "/net", "autofs", "-hosts", kDriveUnknown},
    {"desktop file system helper", "0:61", "/home/user/.gvfs", "fuse.gvfsd-fuse", "gvfsd-fuse",
     kDriveUnknown},
    {"container /proc helper", "0:62", "/var/lib/lxcfs", "fuse.lxcfs", "lxcfs", kDriveUnknown},
    {"document portal", "0:63", "/home/user/doc", "fuse.portal", "portal", kDriveUnknown},
    {"binfmt_misc", "0:50", "/proc/sys/fs/binfmt_misc", "binfmt_misc", "binfmt_misc",
     kDriveUnknown},
    {"squashfs image outside /snap", "7:0", "/opt/image", "squashfs", "/dev/loop0", kDriveUnknown},
    {"anything below /snap", "8:1", "/snap/data", "ext4", "/dev/sda1", kDriveUnknown},
    {"/snap itself", "8:1", "/snap", "ext4", "/dev/sda1", kDriveUnknown},
    {"/run", "0:24", "/run", "tmpfs", "tmpfs", kDriveUnknown},
    {"below /run", "0:27", "/run/lock", "tmpfs", "tmpfs", kDriveUnknown},
    {"/dev/shm", "0:26", "/dev/shm", "tmpfs", "tmpfs", kDriveUnknown},
    {"file bind mount", "259:2", "/etc/hosts", "ext4", "/dev/nvme0n1p2", kDriveUnknown},
    // the system folders are matched by component
    {"/developer is not below /dev", "0:45", "/developer", "tmpfs", "tmpfs", kDriveRamDisk},
    {"/runner is not below /run", "8:1", "/runner", "ext4", "/dev/sda1", kDriveFixed},
    {"/snapshots is not below /snap", "8:1", "/snapshots", "ext4", "/dev/sda1", kDriveFixed},
    {"/run/media is where removable media go", "8:33", "/run/media/user/CARD", "exfat", "/dev/sdc1",
     kDriveRemovable},
    // remote
    {"nfs", "0:70", "/mnt/nfs", "nfs", "nas:/export", kDriveRemote},
    {"nfs4", "0:71", "/mnt/nfs4", "nfs4", "nas:/export", kDriveRemote},
    {"cifs", "0:72", "/mnt/share", "cifs", "//server/public", kDriveRemote},
    {"smb3", "0:73", "/mnt/smb3", "smb3", "//server/public", kDriveRemote},
    {"sshfs", "0:74", "/mnt/ssh", "fuse.sshfs", "user@host:", kDriveRemote},
    {"9p", "0:75", "/mnt/9p", "9p", "hostshare", kDriveRemote},
    {"ceph", "0:76", "/mnt/ceph", "ceph", "10.0.0.1:/", kDriveRemote},
    {"glusterfs", "0:77", "/mnt/gluster", "fuse.glusterfs", "gfs:/vol", kDriveRemote},
    {"WebDAV", "0:78", "/mnt/dav", "fuse.davfs2", "https://dav/", kDriveRemote},
    {"AFS", "0:79", "/afs", "afs", "AFS", kDriveRemote},
    {"rclone", "0:80", "/mnt/cloud", "fuse.rclone", "remote:", kDriveRemote},
    // optical
    {"iso9660", "11:0", "/media/cdrom", "iso9660", "/dev/sr0", kDriveCdrom},
    {"udf", "11:0", "/media/dvd", "udf", "/dev/sr0", kDriveCdrom},
    {"other file system on an optical drive", "11:1", "/media/mac", "hfsplus", "/dev/sr1",
     kDriveCdrom},
    // RAM disks
    {"tmpfs", "0:45", "/tmp", "tmpfs", "tmpfs", kDriveRamDisk},
    {"ramfs", "0:46", "/mnt/ram", "ramfs", "ramfs", kDriveRamDisk},
    {"initramfs root", "0:1", "/", "rootfs", "rootfs", kDriveRamDisk},
    // removable
    {"USB partition whose disk says fixed", "8:17", "/media/user/STICK", "vfat", "/dev/sdb1",
     kDriveRemovable},
    {"ntfs-3g on USB", "8:18", "/media/user/WIN", "fuseblk", "/dev/sdb2", kDriveRemovable},
    {"partition of a disk marked removable", "8:33", "/media/user/CARD", "exfat", "/dev/sdc1",
     kDriveRemovable},
    {"removable disk without partitions", "8:48", "/media/user/DISK", "vfat", "/dev/sdd",
     kDriveRemovable},
    {"SD card", "179:1", "/media/user/SD", "ext4", "/dev/mmcblk0p1", kDriveRemovable},
    {"btrfs on USB, found by its source", "0:90", "/media/user/BTR", "btrfs", "/dev/sdb2",
     kDriveRemovable},
    // fixed
    {"ext4 on NVMe", "259:2", "/", "ext4", "/dev/nvme0n1p2", kDriveFixed},
    {"EFI partition", "259:1", "/boot/efi", "vfat", "/dev/nvme0n1p1", kDriveFixed},
    {"ext4 on SATA", "8:1", "/data", "ext4", "/dev/sda1", kDriveFixed},
    {"xfs on LVM", "253:0", "/srv", "xfs", "/dev/mapper/vg-srv", kDriveFixed},
    {"ext4 image on a loop device", "7:0", "/mnt/image", "ext4", "/dev/loop0", kDriveFixed},
    {"btrfs on NVMe", "0:91", "/home", "btrfs", "/dev/nvme0n1p3", kDriveFixed},
    {"zfs", "0:92", "/tank", "zfs", "tank/data", kDriveFixed},
    {"overlay", "0:80", "/var/lib/docker/overlay2/abc/merged", "overlay", "overlay", kDriveFixed},
    {"device that sysfs does not know", "8:99", "/mnt/gone", "ext4", "/dev/sdg3", kDriveFixed},
};

TEST_F(DriveListTest, ClassifiesEachKindOfMount) {
    for (const ClassifyCase& c : kClassifyCases) {
        SCOPED_TRACE(c.what);
        // The case goes through the real parser instead of filling a MountEntry by hand. Device,
        // mount point and source are inserted without escaping, so the cases must not contain
        // spaces.
        std::string line = std::string("100 1 ") + c.device + " / " + c.mountPoint +
                           " rw,relatime shared:1 - " + c.fsType + " " + c.source + " rw";
        std::vector<MountEntry> entries = ParseMountInfo(line);
        ASSERT_EQ(entries.size(), 1u);
        // The probe is shared by all cases; without this, questions from earlier ones would make
        // the check for remote mounts fail.
        m_fake.Asked().clear();
        EXPECT_EQ(ClassifyMount(entries[0], m_fake.Probe()), c.expected);
        if (c.expected == kDriveRemote) {
            // a stat on a dead network mount can hang
            EXPECT_TRUE(m_fake.Asked().empty());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Whole tables

const char kDesktop[] =
    "22 29 0:21 / /sys rw,nosuid,nodev,noexec,relatime shared:7 - sysfs sysfs rw\n"
    "23 29 0:22 / /proc rw,nosuid,nodev,noexec,relatime shared:13 - proc proc rw\n"
    "24 29 0:5 / /dev rw,nosuid,relatime shared:2 - devtmpfs udev "
    "rw,size=8043420k,nr_inodes=2010855,mode=755,inode64\n"
    "25 24 0:23 / /dev/pts rw,nosuid,noexec,relatime shared:3 - devpts devpts "
    "rw,gid=5,mode=620,ptmxmode=000\n"
    "26 29 0:24 / /run rw,nosuid,nodev,noexec,relatime shared:5 - tmpfs tmpfs "
    "rw,size=1615156k,mode=755,inode64\n"
    "29 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw,errors=remount-ro\n"
    "30 24 0:26 / /dev/shm rw,nosuid,nodev shared:4 - tmpfs tmpfs rw,inode64\n"
    "31 26 0:27 / /run/lock rw,nosuid,nodev,noexec,relatime shared:6 - tmpfs tmpfs "
    "rw,size=5120k,inode64\n"
    "32 22 0:28 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:9 - cgroup2 cgroup2 "
    "rw,nsdelegate,memory_recursiveprot\n"
    "33 22 0:29 / /sys/fs/pstore rw,nosuid,nodev,noexec,relatime shared:10 - pstore pstore rw\n"
    "34 22 0:30 / /sys/firmware/efi/efivars rw,nosuid,nodev,noexec,relatime shared:11 - efivarfs "
    "efivarfs rw\n"
    "36 23 0:32 / /proc/sys/fs/binfmt_misc rw,relatime shared:14 - autofs systemd-1 "
    "rw,fd=29,pgrp=1,timeout=0,minproto=5,maxproto=5,direct,pipe_ino=17921\n"
    "37 24 0:19 / /dev/mqueue rw,nosuid,nodev,noexec,relatime shared:15 - mqueue mqueue rw\n"
    "38 24 0:33 / /dev/hugepages rw,relatime shared:16 - hugetlbfs hugetlbfs rw,pagesize=2M\n"
    "39 22 0:7 / /sys/kernel/debug rw,nosuid,nodev,noexec,relatime shared:17 - debugfs debugfs "
    "rw\n"
    "41 22 0:34 / /sys/fs/fuse/connections rw,nosuid,nodev,noexec,relatime shared:19 - fusectl "
    "fusectl rw\n"
    "60 29 7:0 / /snap/core22/1033 ro,nodev,relatime shared:31 - squashfs /dev/loop0 "
    "ro,errors=continue\n"
    "61 29 7:1 / /snap/firefox/3836 ro,nodev,relatime shared:33 - squashfs /dev/loop1 "
    "ro,errors=continue\n"
    "90 29 259:1 / /boot/efi rw,relatime shared:35 - vfat /dev/nvme0n1p1 "
    "rw,fmask=0077,dmask=0077,codepage=437,iocharset=iso8859-1,shortname=mixed,errors=remount-ro\n"
    "92 29 259:3 / /home rw,relatime shared:37 - ext4 /dev/nvme0n1p3 rw\n"
    "95 29 0:45 / /tmp rw,nosuid,nodev shared:39 - tmpfs tmpfs rw,size=8073000k,inode64\n"
    "120 36 0:50 / /proc/sys/fs/binfmt_misc rw,nosuid,nodev,noexec,relatime shared:55 - "
    "binfmt_misc binfmt_misc rw\n"
    "300 26 0:60 / /run/user/1000 rw,nosuid,nodev,relatime shared:400 - tmpfs tmpfs "
    "rw,size=1615152k,nr_inodes=403788,mode=700,uid=1000,gid=1000,inode64\n"
    "310 300 0:61 / /run/user/1000/gvfs rw,nosuid,nodev,relatime shared:410 - fuse.gvfsd-fuse "
    "gvfsd-fuse rw,user_id=1000,group_id=1000\n"
    "311 300 0:62 / /run/user/1000/doc rw,nosuid,nodev,relatime shared:420 - fuse.portal portal "
    "rw,user_id=1000,group_id=1000\n"
    "400 29 8:17 / /media/user/MY\\040STICK rw,nosuid,nodev,relatime shared:500 - vfat /dev/sdb1 "
    "rw,uid=1000,gid=1000,fmask=0022,dmask=0022,codepage=437,iocharset=ascii,shortname=mixed,"
    "showexec,utf8,flush,errors=remount-ro\n"
    "410 29 0:70 / /mnt/nas rw,relatime shared:510 - nfs4 nas.local:/export/media "
    "rw,vers=4.2,rsize=1048576,wsize=1048576,namlen=255,hard,proto=tcp,timeo=600,retrans=2,"
    "sec=sys,clientaddr=192.168.1.20,local_lock=none,addr=192.168.1.5\n"
    "420 29 0:71 / /mnt/share rw,relatime shared:520 - cifs //fileserver/public "
    "rw,vers=3.1.1,cache=strict,username=user,uid=1000,forceuid,gid=1000,forcegid,"
    "addr=192.168.1.6,file_mode=0755,dir_mode=0755,soft,nounix,serverino,mapposix,rsize=4194304,"
    "wsize=4194304,bsize=1048576,echo_interval=60,actimeo=1,closetimeo=1\n"
    "430 29 11:0 / /media/cdrom ro,nosuid,nodev,relatime shared:530 - iso9660 /dev/sr0 "
    "ro,norock,check=r,map=n,blocksize=2048,iocharset=utf8\n";

// The system mounts, the snap images and everything under /run drop out, which leaves the drives a
// user would look for. The result follows the path and not the table: /media/cdrom is the last
// line of the table but comes fourth here. The stick is removable because its number 8:17 leads to
// the USB disk in the fake sysfs, and its escaped space has been decoded.
TEST_F(DriveListTest, DesktopShowsItsDrivesInPathOrder) {
    DriveRows expected = {
        {"/", kDriveFixed},
        {"/boot/efi", kDriveFixed},
        {"/home", kDriveFixed},
        {"/media/cdrom", kDriveCdrom},
        {"/media/user/MY STICK", kDriveRemovable},
        {"/mnt/nas", kDriveRemote},
        {"/mnt/share", kDriveRemote},
        {"/tmp", kDriveRamDisk},
    };
    std::vector<Drive> drives = ListDrives(kDesktop, m_fake.Probe());
    EXPECT_EQ(Rows(drives), expected);
    // The root is fixed and sorts first, so it is also the default.
    EXPECT_EQ(DefaultDriveIndex(drives), 0);
    // The rule that network mounts are never examined has to hold for the whole table too, not
    // just in ClassifyMount.
    for (const std::string& asked : m_fake.Asked()) {
        EXPECT_NE(asked, "/mnt/nas");
        EXPECT_NE(asked, "/mnt/share");
    }
}

// The root is an overlay without a block device. Three single files from the host's disk are
// mounted over files in /etc, and /work is a folder from another partition, so its root field is
// /user/projects rather than /. The last line puts a tmpfs node on /proc/kcore, which is ruled out
// by its place below /proc.
const char kContainer[] =
    "500 450 0:80 / / rw,relatime master:1 - overlay overlay "
    "rw,lowerdir=/var/lib/docker/overlay2/l/ABC:/var/lib/docker/overlay2/l/DEF,"
    "upperdir=/var/lib/docker/overlay2/123/diff,workdir=/var/lib/docker/overlay2/123/work\n"
    "501 500 0:83 / /proc rw,nosuid,nodev,noexec,relatime - proc proc rw\n"
    "502 500 0:84 / /dev rw,nosuid - tmpfs tmpfs rw,size=65536k,mode=755,inode64\n"
    "503 502 0:85 / /dev/pts rw,nosuid,noexec,relatime - devpts devpts "
    "rw,gid=5,mode=620,ptmxmode=666\n"
    "504 500 0:86 / /sys ro,nosuid,nodev,noexec,relatime - sysfs sysfs ro\n"
    "505 504 0:29 / /sys/fs/cgroup ro,nosuid,nodev,noexec,relatime - cgroup2 cgroup rw\n"
    "506 502 0:82 / /dev/mqueue rw,nosuid,nodev,noexec,relatime - mqueue mqueue rw\n"
    "507 502 0:87 / /dev/shm rw,nosuid,nodev,noexec,relatime - tmpfs shm rw,size=65536k,inode64\n"
    "508 500 259:2 /var/lib/docker/containers/0123abcd/resolv.conf /etc/resolv.conf rw,relatime "
    "- ext4 /dev/nvme0n1p2 rw,errors=remount-ro\n"
    "509 500 259:2 /var/lib/docker/containers/0123abcd/hostname /etc/hostname rw,relatime - "
    "ext4 /dev/nvme0n1p2 rw,errors=remount-ro\n"
    "510 500 259:2 /var/lib/docker/containers/0123abcd/hosts /etc/hosts rw,relatime - ext4 "
    "/dev/nvme0n1p2 rw,errors=remount-ro\n"
    "511 500 259:3 /user/projects /work rw,relatime - ext4 /dev/nvme0n1p3 rw\n"
    "512 501 0:84 /null /proc/kcore rw,nosuid - tmpfs tmpfs rw,size=65536k,mode=755,inode64\n";

TEST_F(DriveListTest, ContainerShowsItsRootAndVolumesButNoBindMountedFiles) {
    // The files in /etc have the same type and source as a real ext4 drive. What tells them apart
    // from /work is the probe's answer that they are not directories.
    DriveRows expected = {{"/", kDriveFixed}, {"/work", kDriveFixed}};
    EXPECT_EQ(Rows(ListDrives(kContainer, m_fake.Probe())), expected);
}

// Picking the last line for a mount point has to happen before unknown types are dropped. In the
// other order the debugfs on /mnt/hidden would be removed first, and the ext4 mount beneath it
// would wrongly appear as a drive although its files cannot be reached by that path.
TEST_F(DriveListTest, TheLastMountOnAPointHidesTheEarlierOnes) {
    const char table[] =
        "29 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        // mounted over twice: the USB stick on top is what the path shows
        "40 29 259:3 / /data rw - ext4 /dev/nvme0n1p3 rw\n"
        "41 40 0:50 / /data rw - tmpfs tmpfs rw\n"
        "42 41 8:17 / /data rw - vfat /dev/sdb1 rw\n"
        // a real file system under an automount trigger
        "50 29 0:60 / /net/server rw - autofs -hosts rw,fd=5\n"
        "51 50 0:61 / /net/server rw - nfs server:/ rw\n"
        // a pseudo file system on top hides the drive below it
        "60 29 259:3 / /mnt/hidden rw - ext4 /dev/nvme0n1p3 rw\n"
        "61 60 0:62 / /mnt/hidden rw - debugfs debugfs rw\n"
        // the reverse: a drive mounted over a RAM disk
        "70 29 0:63 / /scratch rw - tmpfs tmpfs rw\n"
        "71 70 259:1 / /scratch rw - vfat /dev/nvme0n1p1 rw\n";
    // Nothing is listed for /mnt/hidden. The other stacked points appear once each, with the type
    // of their topmost mount: on /data that is the vfat stick, not the ext4 or tmpfs mounts below
    // it.
    DriveRows expected = {
        {"/", kDriveFixed},
        {"/data", kDriveRemovable},
        {"/net/server", kDriveRemote},
        {"/scratch", kDriveFixed},
    };
    EXPECT_EQ(Rows(ListDrives(table, m_fake.Probe())), expected);
    // mounts hidden below another are never examined
    EXPECT_EQ(std::count(m_fake.Asked().begin(), m_fake.Asked().end(), "/data"), 1);
    EXPECT_EQ(std::count(m_fake.Asked().begin(), m_fake.Asked().end(), "/mnt/hidden"), 0);
}

// Names are compared byte by byte after decoding, without regard to locale or case: B is 0x42 and
// comes before a at 0x61, a space is 0x20 and comes before the hyphen at 0x2d. Sorting the escaped
// text would go wrong, since a backslash is 0x5c and would put "a b" behind "a-b".
TEST_F(DriveListTest, PathOrderIsByteOrder) {
    const char table[] =
        "29 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "31 29 8:1 / /mnt/z rw - ext4 /dev/sda1 rw\n"
        "32 29 8:1 / /mnt/\\303\\251t\\303\\251 rw - ext4 /dev/sda1 rw\n"
        "33 29 8:1 / /mnt/archive rw - ext4 /dev/sda1 rw\n"
        "34 29 8:1 / /mnt/Backup rw - ext4 /dev/sda1 rw\n"
        "35 29 8:1 / /mnt/a-b rw - ext4 /dev/sda1 rw\n"
        "36 29 8:1 / /mnt/a\\040b rw - ext4 /dev/sda1 rw\n"
        "37 29 8:1 / /mnt rw - ext4 /dev/sda1 rw\n";
    // All these mounts share the device 8:1, yet each keeps its own row: drives are told apart by
    // mount point, not by device.
    std::vector<std::string> names;
    for (const Drive& d : ListDrives(table, m_fake.Probe())) {
        names.push_back(d.name);
    }
    std::vector<std::string> expected = {
        "/",
        "/mnt",
        "/mnt/Backup",
        "/mnt/a b",
        "/mnt/a-b",
        "/mnt/archive",
        "/mnt/z",
        "/mnt/\xc3\xa9t\xc3\xa9",  // bytes above 0x7f sort last
    };
    EXPECT_EQ(names, expected);
}

// Unusable input gives an empty list, with no root drive made up to fill it. The second text mixes
// blank lines, a leading space, too few fields and an unfinished line of backslashes.
TEST_F(DriveListTest, AnEmptyOrBrokenTableHasNoDrives) {
    EXPECT_TRUE(ListDrives("", m_fake.Probe()).empty());
    EXPECT_TRUE(ListDrives("\n\n garbage\n1 2 3\n\\\\\\", m_fake.Probe()).empty());
}

// The index refers to the list as given. In the third case the root is removable, so the answer is
// 1 for /data; /home is fixed as well but comes later. Without a fixed drive, or without any
// drive, the answer is -1.
TEST(DefaultDriveIndex, IsTheFirstFixedDrive) {
    struct Case {
        std::vector<Drive> drives;
        int expected;
    };
    const Case cases[] = {
        {{}, -1},
        {{{"/media/cdrom", kDriveCdrom}, {"/mnt/nas", kDriveRemote}, {"/tmp", kDriveRamDisk}}, -1},
        {{{"/", kDriveRemovable}, {"/data", kDriveFixed}, {"/home", kDriveFixed}}, 1},
        {{{"/", kDriveFixed}, {"/home", kDriveFixed}}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DefaultDriveIndex(c.drives), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// The real mount table

TEST(RealDriveList, AgreesWithDriveTypeOfPath) {
    std::vector<Drive> drives = ListDrives();
    // Has to be an ASSERT, because front() on an empty vector is undefined.
    ASSERT_FALSE(drives.empty());
    // Every absolute path starts with a slash, so the root comes before all others in byte order.
    EXPECT_EQ(drives.front().name, "/");
    for (std::size_t i = 0; i < drives.size(); ++i) {
        SCOPED_TRACE(drives[i].name);
        if (i > 0) {
            // Strictly less, so this rules out duplicate names as well as wrong order.
            EXPECT_LT(drives[i - 1].name, drives[i].name);
        }
        EXPECT_NE(drives[i].type, kDriveUnknown);
        // The type is reached by two routes, once from the whole list and once from a single path,
        // and both have to give the same answer.
        EXPECT_EQ(DriveTypeOfPath(drives[i].name), drives[i].type);
    }
    // The two calls separate the failures: /proc is a mount point but no drive, while a missing
    // folder is no mount point at all.
    EXPECT_EQ(DriveTypeOfPath("/proc"), kDriveUnknown);
    EXPECT_EQ(DriveTypeOfPath("/no/such/folder/here"), kDriveNoRootDir);
}

// Mounts made by these tests go into a private mount namespace of the test process: nobody
// else sees them, and they vanish with the process should a test die half way.
class RealMountTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string why = testing::EnterPrivateMountNamespace(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        // Mounts below /run and /dev are classified as system mounts whatever their type, so the
        // expected types could not come out there.
        if (m_tree.Root().starts_with("/run/") || m_tree.Root().starts_with("/dev/")) {
            GTEST_SKIP() << "the temporary folder is below a system folder: " << m_tree.Root();
        }
    }

    void TearDown() override {
        // Goes backwards so that stacked or nested mounts come off before those they were placed
        // on. Tests that unmount themselves have already taken their entries out.
        for (auto it = m_mounts.rbegin(); it != m_mounts.rend(); ++it) {
            umount2(it->c_str(), MNT_DETACH);
        }
    }

    // False, with the reason in `why`, when this machine does not let us mount.
    bool Mount(const std::string& source, const std::string& target, const char* type,
               unsigned long flags, std::string* why) {
        // Only successful mounts are recorded, so TearDown does not try to remove one that never
        // happened. The same target may be recorded more than once when mounts are stacked.
        if (mount(source.c_str(), target.c_str(), type, flags, nullptr) != 0) {
            *why = "mount " + target + ": " + std::strerror(errno);
            return false;
        }
        m_mounts.push_back(target);
        return true;
    }

    void Unmount(const std::string& target) {
        // The ASSERT macros return from the function on failure, which is why this one returns
        // void. They end this helper only; the calling test goes on.
        ASSERT_EQ(umount2(target.c_str(), 0), 0) << std::strerror(errno);
        // Searches from the end, because umount2 takes off the topmost mount and that is the
        // latest entry for the target.
        auto last = std::find(m_mounts.rbegin(), m_mounts.rend(), target);
        ASSERT_NE(last, m_mounts.rend());
        // A reverse iterator's base() points one element further on, so it is advanced first. With
        // two equal entries, rbegin() stands for index 1, and std::next(last).base() is the
        // forward iterator to that same index 1.
        m_mounts.erase(std::next(last).base());
    }

    static int CountDrive(const std::string& name) {
        // Reads the mount table anew on every call, so it reflects mounts and unmounts made just
        // before. It returns a count rather than a yes or no so that a duplicate shows up as 2.
        std::vector<Drive> drives = ListDrives();
        return static_cast<int>(std::count_if(drives.begin(), drives.end(),
                                              [&](const Drive& d) { return d.name == name; }));
    }

    TempTree m_tree;  // declared first: unmounted before it is removed
    std::vector<std::string> m_mounts;
};

TEST_F(RealMountTest, TheTopmostMountDecidesTheType) {
    m_tree.Folder("ram disk");
    const std::string point = m_tree.Path("ram disk");
    std::string why;
    // The folder exists but nothing is mounted on it, and that is not enough to be a drive.
    EXPECT_EQ(DriveTypeOfPath(point), kDriveNoRootDir);

    // mqueue is a kernel interface and not storage, so the point becomes a mount of unknown type.
    // This first mount also finds out whether mounting is allowed here at all.
    if (!Mount("mqueue", point, "mqueue", 0, &why)) {
        GTEST_SKIP() << why;
    }
    EXPECT_EQ(DriveTypeOfPath(point), kDriveUnknown);
    EXPECT_EQ(CountDrive(point), 0);

    // Stacked on the mqueue mount. A failure here is a real one, since the first mount has shown
    // that mounting works, so the test does not skip.
    ASSERT_TRUE(Mount("tmpfs", point, "tmpfs", 0, &why)) << why;
    EXPECT_EQ(DriveTypeOfPath(point), kDriveRamDisk);
    // A trailing slash must not hide the match with the mount point.
    EXPECT_EQ(DriveTypeOfPath(point + "/"), kDriveRamDisk);
    EXPECT_EQ(CountDrive(point), 1);  // the name has a space: the kernel escapes it
    ASSERT_EQ(mkdir((point + "/sub").c_str(), 0755), 0);
    // A folder inside a drive is not its root: the path itself has to be a mount point.
    EXPECT_EQ(DriveTypeOfPath(point + "/sub"), kDriveNoRootDir);

    // Takes off the tmpfs and uncovers the mqueue mount, so the type must go back to unknown. The
    // second call uncovers the plain folder again.
    Unmount(point);
    EXPECT_EQ(DriveTypeOfPath(point), kDriveUnknown);
    Unmount(point);
    EXPECT_EQ(DriveTypeOfPath(point), kDriveNoRootDir);
}

TEST_F(RealMountTest, ABindMountedFileIsNoDrive) {
    m_tree.File("hosts", 10);
    m_tree.File("container-hosts", 20);
    const std::string file = m_tree.Path("hosts");
    std::string why;
    // A bind mount takes its file system from the source, so no type is given. The target has to
    // exist already and be a file, since a file cannot be mounted on a folder.
    if (!Mount(m_tree.Path("container-hosts"), file, nullptr, MS_BIND, &why)) {
        GTEST_SKIP() << why;
    }
    // The path is in the mount table, so the answer is unknown and not kDriveNoRootDir, which a
    // path without a mount would get.
    EXPECT_EQ(DriveTypeOfPath(file), kDriveUnknown);
    EXPECT_EQ(CountDrive(file), 0);
}

}  // namespace
}  // namespace tamrisk
