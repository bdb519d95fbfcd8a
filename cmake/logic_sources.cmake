# Platform-free sources, built natively (tests, fuzzers) and for Windows alike.
set(PINSLATE_LOGIC_SOURCES
  src/notestore/line_breaks.cpp
  src/notestore/date_format.cpp
  src/notestore/backup_name.cpp
  src/notestore/fingerprint.cpp
  src/app/error_text.cpp
  src/tray/position_text.cpp
  src/ui/key_text.cpp
  src/main/version_text.cpp
  src/tray/face_pixels.cpp
)
