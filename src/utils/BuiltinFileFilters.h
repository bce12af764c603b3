#pragma once
// File-dialog name filters, track type-mismatch texts and other constants that
// several parts of the program share. The texts are shown as they stand (not
// translated). All exist before main and are read-only.

#include <string>

#include <QSet>
#include <QString>

namespace jx {

extern const QString kVideoFileFilter;
extern const QString kImageFileFilter;
// The video patterns followed by the image patterns.
extern const QString kVideoAndImageFileFilter;
// Audio patterns followed by the video patterns except gif: a video's sound
// track can be used as audio.
extern const QString kAudioFileFilter;
extern const QString kSubtitleFileFilter;
extern const QString kAllFilesFilter;

extern const QString kTypeMismatchTitle;
extern const QString kVideoTrackMismatchMessage;
extern const QString kVideoOrImageTrackMismatchMessage;
extern const QString kImageTrackMismatchMessage;
extern const QString kAudioTrackMismatchMessage;
extern const QString kSubtitleTrackMismatchMessage;

// Lower-case suffixes (no dot) under which sticker materials are stored;
// anything else is stored as png.
extern const QSet<QString> kStickerPayloadSuffixes;

// Prefix of package-relative resource paths inside a project package.
extern const std::string kTargetDirectoryScheme;

} // namespace jx
