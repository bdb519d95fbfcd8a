// A stand-in for the note program's save, made with the same calls Pinslate makes under Wine
// (open, write, fsync, link, rename, fsync of the folder), so that the power-cut checker can be
// shown a good saver and planted bad ones through the real recording layer. It first plays
// another program that rewrites the note, flushed or not, then marks the trace and saves.
//   standin MODE FOLDER [unflushed]
// MODE: good           the other version linked to a side name and flushed, the folder flushed,
//                      then the new note written, flushed and renamed over the old one
//       skip-flush     as good, but the new note is never flushed
//       note-first     the new note swapped in first, the side copy written after it
//       no-folder-flush  as good, but the folder is never flushed
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

static char path[4096];
static const char* dir;

static const char* at(const char* name) {
  snprintf(path, sizeof path, "%s/%s", dir, name);
  return path;
}

static void must(int ok, const char* what) {
  if (!ok) {
    perror(what);
    exit(1);
  }
}

static void write_file(const char* name, const char* text, int flags, int sync) {
  int fd = open(at(name), O_WRONLY | O_CREAT | flags, 0644);
  must(fd >= 0, name);
  must(write(fd, text, strlen(text)) == (ssize_t)strlen(text), "write");
  if (sync) must(fsync(fd) == 0, "fsync");
  close(fd);
}

static void sync_folder(void) {
  int fd = open(dir, O_RDONLY | O_DIRECTORY);
  must(fd >= 0, dir);
  must(fsync(fd) == 0, "fsync of the folder");
  close(fd);
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: standin good|skip-flush|note-first|no-folder-flush FOLDER [unflushed]\n");
    return 2;
  }
  const char* mode = argv[1];
  dir = argv[2];
  int unflushed = argc > 3 && strcmp(argv[3], "unflushed") == 0;
  static const char other[] = "another program's version of the note, longer than the first\r\n";
  static const char mine[] = "the text typed into the note window\r\n";

  prctl(PR_SET_NAME, "pc-other");
  write_file("Pinslate.txt", other, O_TRUNC, !unflushed);

  prctl(PR_SET_NAME, "pc-saver");
  must(access(at(".pcmark-save"), F_OK) != 0, "mark");
  char tmp[] = "Pinslate.txt.pinslate-save-1-1.tmp";
  if (strcmp(mode, "note-first") == 0) {
    write_file(tmp, mine, O_EXCL, 1);
    char old[sizeof other];
    int fd = open(at("Pinslate.txt"), O_RDONLY);
    must(fd >= 0 && read(fd, old, sizeof old - 1) == (ssize_t)(sizeof old - 1), "read");
    close(fd);
    old[sizeof old - 1] = 0;
    char from[4096];
    snprintf(from, sizeof from, "%s", at(tmp));
    must(rename(from, at("Pinslate.txt")) == 0, "rename");
    write_file("Pinslate-external.txt", old, O_EXCL, 1);
    sync_folder();
    return 0;
  }
  char note[4096];
  snprintf(note, sizeof note, "%s", at("Pinslate.txt"));
  must(link(note, at("Pinslate-external.txt")) == 0, "link");
  int fd = open(at("Pinslate-external.txt"), O_WRONLY);
  must(fd >= 0 && fsync(fd) == 0, "fsync of the side file");
  close(fd);
  int folder = strcmp(mode, "no-folder-flush") != 0;
  if (folder) sync_folder();
  write_file(tmp, mine, O_EXCL, strcmp(mode, "skip-flush") != 0);
  char from[4096];
  snprintf(from, sizeof from, "%s", at(tmp));
  must(rename(from, note) == 0, "rename");
  if (folder) sync_folder();
  return 0;
}
