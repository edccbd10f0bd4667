#pragma once

// The downloader's own version, as it logs and reports it.
inline constexpr char kDownloaderVersion[] = "26.04.21";
