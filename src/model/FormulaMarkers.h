#pragma once

// Marker in front of the stored name of a hidden material or formula index entry.
constexpr const char hiddenNameMarker[] = "$!";

// Line that separates a formula memo from its private notes, in its
// untranslated form (translated in the QObject context where it is shown).
constexpr const char privateNotesMarker[] = "<===== Private Notes : (not printed) =====>";
