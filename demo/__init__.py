# The demo: a game bundle (bundle/), the fake backend (backend/) and what the backend serves (server/).
