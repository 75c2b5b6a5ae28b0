namespace model_placeholder { }
