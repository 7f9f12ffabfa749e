// show_placeholder.cpp -- keeps the show library non-empty until its parts exist.
