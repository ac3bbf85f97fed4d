// Keeping a program off the network where no sandbox can be made: a system
// call filter, inherited by everything it starts, that refuses to make a
// socket of any family but the machine's own (Unix sockets, for the display
// and the sound server, and netlink).
#pragma once

// Puts the filter on this process (and what it starts from now on); false
// when the system does not take it. Meant for a child between fork and exec.
bool deny_network();
