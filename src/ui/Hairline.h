#pragma once

class QFrame;

// A 1-pixel line in the hairline colour between parts of a view.
QFrame* makeHairline();
