// How far behind what the G pass saw, in metres, the skin's render still counts a surface as what was seen.
#define SCATTERING_SEEN_TOLERANCE 0.004
