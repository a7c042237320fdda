#pragma once

/// Has the foundation raise the user interface's boxes. Once a process is enough; again does no harm.
void InstallHostBoxes();
