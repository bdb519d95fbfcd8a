// A pass-through file system that records every operation that changes what a power cut could
// leave: creates, writes (offset and bytes), truncates, flushes of files and of folders, renames,
// unlinks, links and attribute changes, each with the process that made it. Reads pass through
// unrecorded. The trace is one line per operation (see checker.py for the format); a lookup of a
// name that starts with ".pcmark-" writes a mark line, so that a driver can say where in the trace
// its steps begin without touching the folder.
//   recorder BACKING_DIR TRACE_FILE MOUNT_POINT [fuse options]
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

static const char* backing;
static FILE* trace;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static unsigned long long seq;

static void full(char* out, const char* path) { snprintf(out, PATH_MAX, "%s%s", backing, path); }

// Names go into the trace with '%', blanks and control bytes escaped, so that one field never
// holds a blank.
static void put_name(const char* path) {
  for (const unsigned char* p = (const unsigned char*)path; *p; ++p) {
    if (*p <= ' ' || *p == '%' || *p >= 0x7f) {
      fprintf(trace, "%%%02x", *p);
    } else {
      fputc(*p, trace);
    }
  }
}

// Who made the call: the process's own name, so that the checker can tell the note program (and
// the wineserver, which makes its renames) from another writer.
static void put_who(void) {
  char file[64], comm[64] = "?";
  snprintf(file, sizeof file, "/proc/%d/comm", (int)fuse_get_context()->pid);
  FILE* f = fopen(file, "r");
  if (f) {
    if (fgets(comm, sizeof comm, f)) comm[strcspn(comm, "\n")] = 0;
    fclose(f);
  }
  for (char* c = comm; *c; ++c)
    if (*c <= ' ') *c = '_';
  fprintf(trace, "%llu %s", ++seq, comm[0] ? comm : "?");
}

static unsigned long long ino_of_fd(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 ? (unsigned long long)st.st_ino : 0;
}

static unsigned long long ino_of(const char* path) {
  char p[PATH_MAX];
  struct stat st;
  full(p, path);
  return lstat(p, &st) == 0 ? (unsigned long long)st.st_ino : 0;
}

// record("op", "fmt", ...): one line "SEQ WHO op ARGS".
static void record(const char* op, const char* fmt, ...) {
  put_who();
  fprintf(trace, " %s", op);
  va_list ap;
  va_start(ap, fmt);
  for (const char* f = fmt; *f; ++f) {
    fputc(' ', trace);
    switch (*f) {
      case 'n': put_name(va_arg(ap, const char*)); break;
      case 'u': fprintf(trace, "%llu", va_arg(ap, unsigned long long)); break;
      case 'o': fprintf(trace, "%o", va_arg(ap, unsigned)); break;
    }
  }
  va_end(ap);
}

static void end_line(void) {
  fputc('\n', trace);
  fflush(trace);
}

static void* pc_init(struct fuse_conn_info* conn, struct fuse_config* cfg) {
  (void)conn;
  // No caching in the kernel: every lookup and attribute read reaches the backing folder, so
  // two writers (the note program and another) always see each other at once, and an unlinked
  // open file is removed at once rather than renamed to a hidden name.
  cfg->entry_timeout = 0;
  cfg->attr_timeout = 0;
  cfg->negative_timeout = 0;
  cfg->hard_remove = 1;
  cfg->nullpath_ok = 1;
  cfg->use_ino = 1;
  return NULL;
}

static int pc_getattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
  if (fi) return fstat((int)fi->fh, st) == 0 ? 0 : -errno;
  const char* base = strrchr(path, '/');
  if (base && strncmp(base + 1, ".pcmark-", 8) == 0) {
    pthread_mutex_lock(&lock);
    record("mark", "n", base + 9);
    end_line();
    pthread_mutex_unlock(&lock);
    return -ENOENT;
  }
  char p[PATH_MAX];
  full(p, path);
  return lstat(p, st) == 0 ? 0 : -errno;
}

static int pc_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t off, struct fuse_file_info* fi,
                      enum fuse_readdir_flags flags) {
  (void)off, (void)fi, (void)flags;
  char p[PATH_MAX];
  full(p, path);
  DIR* d = opendir(p);
  if (!d) return -errno;
  struct dirent* e;
  while ((e = readdir(d)) != NULL) {
    struct stat st = {0};
    st.st_ino = e->d_ino;
    st.st_mode = (mode_t)(e->d_type << 12);
    if (fill(buf, e->d_name, &st, 0, 0)) break;
  }
  closedir(d);
  return 0;
}

// Every change is made and recorded under one lock, so that the trace's order is the order in
// which the backing folder saw them.
#define LOCKED(body)              \
  do {                            \
    pthread_mutex_lock(&lock);    \
    body;                         \
    pthread_mutex_unlock(&lock);  \
  } while (0)

static int pc_open(const char* path, struct fuse_file_info* fi) {
  char p[PATH_MAX];
  full(p, path);
  int r = 0;
  LOCKED({
    int fd = open(p, fi->flags & ~O_CREAT);
    if (fd < 0) {
      r = -errno;
    } else {
      fi->fh = (uint64_t)fd;
      if (fi->flags & O_TRUNC) {
        record("trunc", "uu", ino_of_fd(fd), 0ULL);
        end_line();
      }
    }
  });
  return r;
}

static int pc_create(const char* path, mode_t mode, struct fuse_file_info* fi) {
  char p[PATH_MAX];
  full(p, path);
  int r = 0;
  LOCKED({
    int existed = access(p, F_OK) == 0;
    int fd = open(p, fi->flags | O_CREAT, mode);
    if (fd < 0) {
      r = -errno;
    } else {
      fi->fh = (uint64_t)fd;
      if (!existed) {
        record("create", "un", ino_of_fd(fd), path);
        end_line();
      } else if (fi->flags & O_TRUNC) {
        record("trunc", "uu", ino_of_fd(fd), 0ULL);
        end_line();
      }
    }
  });
  return r;
}

static int pc_read(const char* path, char* buf, size_t size, off_t off, struct fuse_file_info* fi) {
  (void)path;
  ssize_t n = pread((int)fi->fh, buf, size, off);
  return n < 0 ? -errno : (int)n;
}

static int pc_write(const char* path, const char* buf, size_t size, off_t off, struct fuse_file_info* fi) {
  (void)path;
  ssize_t n = 0;
  LOCKED({
    n = pwrite((int)fi->fh, buf, size, off);
    if (n > 0) {
      record("write", "uuu", ino_of_fd((int)fi->fh), (unsigned long long)off, (unsigned long long)n);
      fputc(' ', trace);
      for (ssize_t i = 0; i < n; ++i) fprintf(trace, "%02x", (unsigned char)buf[i]);
      end_line();
    }
  });
  return n < 0 ? -errno : (int)n;
}

static int pc_truncate(const char* path, off_t size, struct fuse_file_info* fi) {
  int r;
  LOCKED({
    unsigned long long ino;
    if (fi) {
      r = ftruncate((int)fi->fh, size) == 0 ? 0 : -errno;
      ino = ino_of_fd((int)fi->fh);
    } else {
      char p[PATH_MAX];
      full(p, path);
      r = truncate(p, size) == 0 ? 0 : -errno;
      ino = ino_of(path);
    }
    if (r == 0) {
      record("trunc", "uu", ino, (unsigned long long)size);
      end_line();
    }
  });
  return r;
}

static int pc_fsync(const char* path, int datasync, struct fuse_file_info* fi) {
  (void)path;
  LOCKED({
    record("fsync", "uu", ino_of_fd((int)fi->fh), (unsigned long long)datasync);
    end_line();
  });
  return 0;
}

static int pc_opendir(const char* path, struct fuse_file_info* fi) {
  (void)path, (void)fi;
  return 0;
}

static int pc_fsyncdir(const char* path, int datasync, struct fuse_file_info* fi) {
  (void)fi;
  LOCKED({
    record("fsyncdir", "nu", path ? path : "/", (unsigned long long)datasync);
    end_line();
  });
  return 0;
}

static int pc_release(const char* path, struct fuse_file_info* fi) {
  (void)path;
  close((int)fi->fh);
  return 0;
}

static int pc_rename(const char* from, const char* to, unsigned int flags) {
  char a[PATH_MAX], b[PATH_MAX];
  full(a, from);
  full(b, to);
  int r;
  LOCKED({
    unsigned long long ino = ino_of(from);
    r = renameat2(AT_FDCWD, a, AT_FDCWD, b, flags) == 0 ? 0 : -errno;
    if (r == 0) {
      record("rename", "unnu", ino, from, to, (unsigned long long)flags);
      end_line();
    }
  });
  return r;
}

static int pc_unlink(const char* path) {
  char p[PATH_MAX];
  full(p, path);
  int r;
  LOCKED({
    unsigned long long ino = ino_of(path);
    r = unlink(p) == 0 ? 0 : -errno;
    if (r == 0) {
      record("unlink", "un", ino, path);
      end_line();
    }
  });
  return r;
}

static int pc_link(const char* from, const char* to) {
  char a[PATH_MAX], b[PATH_MAX];
  full(a, from);
  full(b, to);
  int r;
  LOCKED({
    r = link(a, b) == 0 ? 0 : -errno;
    if (r == 0) {
      record("link", "unn", ino_of(from), from, to);
      end_line();
    }
  });
  return r;
}

static int pc_mkdir(const char* path, mode_t mode) {
  char p[PATH_MAX];
  full(p, path);
  int r;
  LOCKED({
    r = mkdir(p, mode) == 0 ? 0 : -errno;
    if (r == 0) {
      record("mkdir", "un", ino_of(path), path);
      end_line();
    }
  });
  return r;
}

static int pc_rmdir(const char* path) {
  char p[PATH_MAX];
  full(p, path);
  int r;
  LOCKED({
    r = rmdir(p) == 0 ? 0 : -errno;
    if (r == 0) {
      record("rmdir", "n", path);
      end_line();
    }
  });
  return r;
}

static int pc_chmod(const char* path, mode_t mode, struct fuse_file_info* fi) {
  char p[PATH_MAX];
  full(p, path);
  int r;
  LOCKED({
    r = (fi ? fchmod((int)fi->fh, mode) : chmod(p, mode)) == 0 ? 0 : -errno;
    if (r == 0) {
      record("setattr", "uno", fi ? ino_of_fd((int)fi->fh) : ino_of(path), path ? path : "-", (unsigned)mode);
      end_line();
    }
  });
  return r;
}

static int pc_chown(const char* path, uid_t uid, gid_t gid, struct fuse_file_info* fi) {
  char p[PATH_MAX];
  full(p, path);
  int r;
  LOCKED({
    r = (fi ? fchown((int)fi->fh, uid, gid) : lchown(p, uid, gid)) == 0 ? 0 : -errno;
    if (r == 0) {
      record("setattr", "nuu", path ? path : "-", (unsigned long long)uid, (unsigned long long)gid);
      end_line();
    }
  });
  return r;
}

static int pc_utimens(const char* path, const struct timespec tv[2], struct fuse_file_info* fi) {
  char p[PATH_MAX];
  full(p, path);
  int r;
  LOCKED({
    r = (fi ? futimens((int)fi->fh, tv) : utimensat(AT_FDCWD, p, tv, AT_SYMLINK_NOFOLLOW)) == 0 ? 0 : -errno;
    if (r == 0) {
      record("setattr", "nuu", path ? path : "-", (unsigned long long)tv[1].tv_sec,
             (unsigned long long)tv[1].tv_nsec);
      end_line();
    }
  });
  return r;
}

static int pc_statfs(const char* path, struct statvfs* st) {
  char p[PATH_MAX];
  full(p, path);
  return statvfs(p, st) == 0 ? 0 : -errno;
}

static int pc_access(const char* path, int mask) {
  char p[PATH_MAX];
  full(p, path);
  return access(p, mask) == 0 ? 0 : -errno;
}

// The files already in the backing folder are the trace's start: each with its bytes, durable.
static void record_start(void) {
  DIR* d = opendir(backing);
  if (!d) return;
  struct dirent* e;
  while ((e = readdir(d)) != NULL) {
    if (e->d_type != DT_REG) continue;
    char p[PATH_MAX];
    snprintf(p, sizeof p, "%s/%s", backing, e->d_name);
    char name[PATH_MAX];
    snprintf(name, sizeof name, "/%s", e->d_name);
    struct stat st;
    if (lstat(p, &st) != 0) continue;
    // The program itself is only named: its bytes matter to no crash state.
    int skip = strcasecmp(e->d_name + strlen(e->d_name) - (strlen(e->d_name) > 4 ? 4 : 0), ".exe") == 0;
    fprintf(trace, "0 - init %llu ", (unsigned long long)st.st_ino);
    put_name(name);
    FILE* f = skip ? NULL : fopen(p, "rb");
    fputc(' ', trace);
    if (f) {
      int c;
      while ((c = fgetc(f)) != EOF) fprintf(trace, "%02x", c);
      fclose(f);
    } else {
      fputc('-', trace);
    }
    end_line();
  }
  closedir(d);
}

static const struct fuse_operations ops = {
    .init = pc_init,
    .getattr = pc_getattr,
    .readdir = pc_readdir,
    .open = pc_open,
    .create = pc_create,
    .read = pc_read,
    .write = pc_write,
    .truncate = pc_truncate,
    .fsync = pc_fsync,
    .opendir = pc_opendir,
    .fsyncdir = pc_fsyncdir,
    .release = pc_release,
    .rename = pc_rename,
    .unlink = pc_unlink,
    .link = pc_link,
    .mkdir = pc_mkdir,
    .rmdir = pc_rmdir,
    .chmod = pc_chmod,
    .chown = pc_chown,
    .utimens = pc_utimens,
    .statfs = pc_statfs,
    .access = pc_access,
};

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: recorder BACKING_DIR TRACE_FILE MOUNT_POINT [fuse options]\n");
    return 2;
  }
  static char real[PATH_MAX];
  if (!realpath(argv[1], real)) {
    perror(argv[1]);
    return 2;
  }
  backing = real;
  trace = fopen(argv[2], "w");
  if (!trace) {
    perror(argv[2]);
    return 2;
  }
  record_start();
  // fuse_main gets the mount point and the options; the first two arguments are ours.
  argv[2] = argv[0];
  return fuse_main(argc - 2, argv + 2, &ops, NULL);
}
