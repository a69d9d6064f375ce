#pragma once
// The bundle identifiers of the logging programs whose preferences and containers are read. They name
// the programs' preferences domains and RUMlogNG's sandbox container, so they must be the programs' own.

namespace qm::BundleIdentifiers {

inline constexpr char MacLoggerDX[] = "com.dogparksoftware.MacLoggerDX";
inline constexpr char RUMlogNG[] = "de.dl2rum.RUMlogNG";
inline constexpr char Aether[] = "com.aetherlog.Aether";

// RUMlog keeps its settings under this domain of its own rather than under its bundle identifier.
inline constexpr char RUMlogPreferencesDomain[] = "RumLogOwn";

} // namespace qm::BundleIdentifiers
