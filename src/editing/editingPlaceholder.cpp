// editing layer
