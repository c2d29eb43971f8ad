/*
 * Checks how a mount table in mountinfo format is turned into entries and how those entries decide
 * whether a path lies on a network share. The table text goes through ler_mountinfo, and the
 * resulting list is handed to partes_de_rede together with a path and a working folder. Expected
 * answers pair a kind with the share's mount point, which is empty for the other kinds. The file
 * system names that count as network ones are checked separately, without a table. The tests share
 * only the constant table, so they can run in any order.
 */
#include "alcance/mountinfo.hpp"

#include <gtest/gtest.h>

namespace {

using alcance::ler_mountinfo;
using alcance::partes_de_rede;
using alcance::PartesDeRede;
using Tipo = PartesDeRede::Tipo;

// Lines as a Debian machine shows them, with one mount point holding a blank
// and a later mount lying on top of an automount point.
constexpr std::string_view TABELA =
    "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw,errors=remount-ro\n"
    "23 22 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
    "24 22 0:22 / /sys rw,nosuid,nodev,noexec,relatime shared:2 - sysfs sysfs rw\n"
    "25 22 0:5 / /dev rw,nosuid,relatime shared:8 - devtmpfs udev rw,size=8000000k,mode=755\n"
    "30 22 0:26 / /run rw,nosuid,nodev,noexec,relatime shared:5 - tmpfs tmpfs rw,size=1600000k,mode=755\n"
    "41 22 0:40 / /mnt/nfs rw,relatime shared:30 - nfs4 srv:/export rw,vers=4.2,addr=10.0.0.2\n"
    "42 22 0:41 / /mnt/win rw,relatime shared:31 - cifs //srv/share rw,vers=3.1.1\n"
    "43 22 0:42 / /home/ana/remoto rw,nosuid,nodev,relatime shared:32 - fuse.sshfs ana@host: rw,user_id=1000\n"
    "44 22 0:43 / /net rw,relatime shared:33 - autofs /etc/auto.net rw,fd=7,pgrp=1,timeout=300\n"
    "45 22 0:44 / /mnt/meus\\040discos rw,relatime shared:34 - nfs srv:/d rw\n"
    "46 22 0:45 / /boot/efi rw,relatime shared:35 - autofs systemd-1 rw,fd=44\n"
    "47 46 259:1 / /boot/efi rw,relatime shared:36 - vfat /dev/nvme0n1p1 rw\n"
    "48 41 0:46 / /mnt/nfs/cache rw,relatime shared:37 - tmpfs tmpfs rw\n"
    "49 30 0:47 / /run/user/1000/gvfs rw,nosuid,nodev,relatime shared:38 - fuse.gvfsd-fuse gvfsd-fuse rw\n"
    "linha quebrada\n"
    "50 22 0:48 / /mnt/optional rw shared:1 master:2 propagation_from:3 - nfs srv:/o rw\n";

TEST(Mountinfo, ParsesPointsAndTypes) {
  const auto t = ler_mountinfo(TABELA);
  // The table has sixteen lines; the malformed one yields no entry and does not stop the reading,
  // so the line after it lands at index 14.
  ASSERT_EQ(t.size(), 15u);
  EXPECT_EQ(t[0].ponto, "/");
  EXPECT_EQ(t[0].tipo, "ext4");
  // The doubled backslash in the literal puts \040 in the text, the octal escape for a blank,
  // which must come out decoded.
  EXPECT_EQ(t[9].ponto, "/mnt/meus discos");
  EXPECT_EQ(t[9].tipo, "nfs");
  // This line carries three optional fields before the lone hyphen, so the type has to be located
  // from that separator, not from a fixed column.
  EXPECT_EQ(t[14].ponto, "/mnt/optional");
  EXPECT_EQ(t[14].tipo, "nfs");
  EXPECT_TRUE(ler_mountinfo("").empty());
}

TEST(Mountinfo, ClassifiesPaths) {
  const auto t = ler_mountinfo(TABELA);
  struct Caso {
    const char* caminho;
    PartesDeRede esperado;
  };
  // The deepest mount point that matches on whole path components decides: /mnt/nfs/a/b.txt falls
  // under /mnt/nfs, while /mnt/nfs2/a falls back to the ext4 root. Paths starting with two slashes
  // or backslashes are Outro, even though //srv/share is mounted in the table.
  const Caso casos[] = {
      {"/home/ana/notas.md", {Tipo::Local, ""}},
      {"/", {Tipo::Local, ""}},
      {"/run/x", {Tipo::Local, ""}},
      {"/mnt/nfs", {Tipo::Compartilhamento, "/mnt/nfs"}},
      {"/mnt/nfs/a/b.txt", {Tipo::Compartilhamento, "/mnt/nfs"}},
      {"/mnt/nfs2/a", {Tipo::Local, ""}},
      {"/mnt/nfs/cache/x", {Tipo::Local, ""}},  // a local mount below the share
      {"/mnt/win/Docs/a.txt", {Tipo::Compartilhamento, "/mnt/win"}},
      {"/home/ana/remoto/x", {Tipo::Compartilhamento, "/home/ana/remoto"}},
      {"/home/ana/remotox", {Tipo::Local, ""}},
      {"/net/srv/x", {Tipo::Compartilhamento, "/net"}},
      {"/mnt/meus discos/a", {Tipo::Compartilhamento, "/mnt/meus discos"}},
      {"/boot/efi/EFI", {Tipo::Local, ""}},  // mounted over its automount point
      {"/run/user/1000/gvfs/smb-share:server=s,share=d/a", {Tipo::Compartilhamento, "/run/user/1000/gvfs"}},
      {"/mnt/x/../nfs/a", {Tipo::Compartilhamento, "/mnt/nfs"}},  // judged on the lexical form
      {"/mnt//nfs/./a", {Tipo::Compartilhamento, "/mnt/nfs"}},
      {"/proc", {Tipo::Outro, ""}},
      {"/proc/self/environ", {Tipo::Outro, ""}},
      {"/sys/kernel", {Tipo::Outro, ""}},
      {"/dev/sda", {Tipo::Outro, ""}},
      {"/tmp/../dev/zero", {Tipo::Outro, ""}},
      {"/devices/x", {Tipo::Local, ""}},
      {"//srv/share/a", {Tipo::Outro, ""}},
      {"\\\\srv\\share\\a", {Tipo::Outro, ""}},
      {"relativo/a", {Tipo::Compartilhamento, "/mnt/nfs"}},  // placed in the working folder below
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caminho);
    // The working folder lies on a share, so an absolute path wrongly joined to it would show up
    // as Compartilhamento.
    EXPECT_EQ(partes_de_rede(c.caminho, t, "/mnt/nfs/trabalho"), c.esperado);
  }
  // With no working folder a relative path cannot be placed, and the answer is Outro rather than
  // Local.
  EXPECT_EQ(partes_de_rede("relativo/a", t, ""), (PartesDeRede{Tipo::Outro, ""}));
  // An empty table leaves an absolute path Local, even one that the full table puts on a share.
  EXPECT_EQ(partes_de_rede("/mnt/nfs/a", {}, "/"), (PartesDeRede{Tipo::Local, ""}));
}

TEST(Mountinfo, NetworkTypes) {
  for (const char* t : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "ceph", "glusterfs", "afs", "autofs", "fuse.sshfs",
                        "fuse.rclone", "fuse.gvfsd-fuse", "fuse.s3fs", "davfs"}) {
    SCOPED_TRACE(t);
    EXPECT_TRUE(alcance::tipo_de_rede(t));
  }
  // Names are matched whole: nfsd and fuse.sshfsx fail although they begin with accepted names,
  // and sshfs counts only with its fuse. prefix.
  for (const char* t : {"ext4", "btrfs", "xfs", "tmpfs", "vfat", "fuse", "fuse.portal", "fuseblk", "overlay", "proc",
                        "nfsd", "fuse.sshfsx", "sshfs"}) {
    SCOPED_TRACE(t);
    EXPECT_FALSE(alcance::tipo_de_rede(t));
  }
}

}  // namespace
