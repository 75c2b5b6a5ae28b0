namespace packager_placeholder { }
