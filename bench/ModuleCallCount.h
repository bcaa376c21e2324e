#pragma once

// Connects with the demonstration card (the first connect of the run, a second one, one after
// the card was put back) and the bare module sequence, and holds the middleware's journal of
// each against the calls the reading procedure prescribes. Prints the table; true when no
// call differs from the procedure's and every connect showed the card.
bool CountModuleCalls();
