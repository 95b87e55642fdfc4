// Owns the libraries' precompiled header (cmake/Korvane.cmake).
