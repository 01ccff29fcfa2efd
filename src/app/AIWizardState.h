#pragma once

// Replaces the process-wide description service by the one the current AI
// settings describe, or by the null form when they describe none, and
// assigns the outcome to the Value "AIConfigured" (always announced).
void rebuildDescriptionToTarget();

// Brings the odour-design wizard's first page in step with the AI choice:
// switches "UseAIDescribe" off while no AI service is configured; otherwise
// shows the manual options exactly when the AI is not used, and enables
// "Next" for the manual way or for a brief with a non-blank character.
void updateAIWizardState();
