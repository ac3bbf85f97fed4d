// Leaving a process no capabilities to hand on to what it runs: a game's
// DOSBox started without a sandbox holds none, even when root plays.
#pragma once

// Empties the ambient, inheritable, permitted and effective sets; where this
// process may (root), also the bounding set, and locks the secure bits that
// would give root its capabilities back at the next exec. True when every
// set this process can change is empty; an ordinary user, who cannot touch
// the bounding set, succeeds too. Meant for a child between fork and exec:
// it allocates nothing.
bool drop_capabilities();
